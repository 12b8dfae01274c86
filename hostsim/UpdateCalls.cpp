// Entry points of update polling. A node's update signal is set while one of its handles
// has a change that hcqupdt has not delivered yet. Changes are signalled the moment they
// happen, so the simulated host keeps no wait time: ClearWaitTime and SetWaitTime only
// check the node.
#include <string>

#include "Call.h"
#include "Exports.h"

using namespace hostsim;

namespace {

bool hasChanged(const Node& node, const NodeHandle& handle) {
    return handle.tag >= 0 && node.plant->version(handle.tag) > handle.seen;
}

bool anyChanged(const Node& node) {
    for (const NodeHandle& handle : node.handles)
        if (hasChanged(node, handle)) return true;
    return false;
}

}  // namespace

extern "C" {

int16_t HOSTLINK_CALL ClearWaitTime(int32_t node) {
    return runCall("ClearWaitTime", [&](Call& call) -> int16_t {
        int16_t status = 0;
        return call.connected(node, status, false) ? int16_t(0) : status;
    });
}

int16_t HOSTLINK_CALL SetWaitTime(int32_t node) {
    return runCall("SetWaitTime", [&](Call& call) -> int16_t {
        int16_t status = 0;
        return call.connected(node, status, false) ? int16_t(0) : status;
    });
}

// Above 0: the node has a link problem (not connected, or its link is cut).
int16_t HOSTLINK_CALL quick_get_block(int32_t node) {
    return runCall("quick_get_block", [&](Call& call) -> int16_t {
        int16_t status = 0;
        return call.connected(node, status) ? int16_t(0) : status;
    });
}

int16_t HOSTLINK_CALL WaitDone(int32_t node) {
    return runCall("WaitDone", [&](Call& call) -> int16_t {
        int16_t status = 0;
        Node* entry = call.connected(node, status);
        return entry && anyChanged(*entry) ? int16_t(1) : int16_t(0);
    });
}

int16_t HOSTLINK_CALL hcqupdt(int16_t* maxCount, int16_t* count, int16_t* handles,
                              int16_t* scratch, int32_t node) {
    return runCall("hcqupdt", [&](Call& call) -> int16_t {
        if (!call.present({maxCount, count, handles})) return HOSTSIM_BAD_ARGUMENT;
        if (*maxCount < 1)
            return call.fail(HOSTSIM_BAD_ARGUMENT, "maximum count " + std::to_string(*maxCount) + " must be above 0");
        int16_t status = 0;
        Node* entry = call.connected(node, status);
        if (!entry) return status;
        // Changed handles in handle order, going on where the last call stopped, so that
        // with more changes than fit no handle waits for ever.
        size_t total = entry->handles.size(), start = entry->nextScan;
        int16_t delivered = 0;
        for (size_t step = 0; step < total && delivered < *maxCount; ++step) {
            size_t at = (start + step) % total;
            NodeHandle& handle = entry->handles[at];
            if (!hasChanged(*entry, handle)) continue;
            handle.seen = entry->plant->version(handle.tag);
            handles[delivered++] = static_cast<int16_t>(at + 1);
            entry->nextScan = (at + 1) % total;
        }
        *count = delivered;
        return 0;
    });
}

// Acknowledges the signal; it stays set while changed handles are still waiting.
int16_t HOSTLINK_CALL ClearWaitDone(int32_t node) {
    return runCall("ClearWaitDone", [&](Call& call) -> int16_t {
        int16_t status = 0;
        return call.connected(node, status, false) ? int16_t(0) : status;
    });
}

}  // extern "C"
