// The hostsim_* control functions.
#include <cstring>
#include <mutex>
#include <string>

#include "Host.h"
#include "hostsim.h"

using namespace hostsim;

namespace {

const char* const kEntryPoints[] = {
    "GetNodeNdx", "hciintr", "hcbeuser", "hchdele", "hctintr", "GetLastComMsg", "hcnm2id",
    "hchcrea", "hcgetas", "hcgetre", "hcputas", "ClearWaitTime", "quick_get_block",
    "SetWaitTime", "WaitDone", "hcqupdt", "ClearWaitDone", "HSleep", "hchndnl", "hcientr",
    "hcxdodo", "hcdmove"};

bool isEntryPoint(const char* name) {
    for (const char* entry : kEntryPoints)
        if (std::strcmp(entry, name) == 0) return true;
    return false;
}

int setLink(int32_t node, bool cut) {
    Host& host = Host::instance();
    std::lock_guard<std::mutex> lock(host.mutex());
    Node* entry = host.nodeInUse(node);
    if (!entry) return -1;
    entry->linkCut = cut;
    return 0;
}

}  // namespace

extern "C" {

void hostsim_reset(void) {
    Host& host = Host::instance();
    std::lock_guard<std::mutex> lock(host.mutex());
    host.reset();
}

int hostsim_set_node_limit(int count) {
    if (count < 1 || count > kMostNodes) return -1;
    Host& host = Host::instance();
    std::lock_guard<std::mutex> lock(host.mutex());
    host.setNodeLimit(count);
    return 0;
}

int hostsim_nodes_in_use(void) {
    Host& host = Host::instance();
    std::lock_guard<std::mutex> lock(host.mutex());
    return host.nodesInUse();
}

int hostsim_cut_link(int32_t node) { return setLink(node, true); }
int hostsim_restore_link(int32_t node) { return setLink(node, false); }

int hostsim_fail_next(const char* entry, int16_t status) {
    if (!entry || !isEntryPoint(entry)) return -1;
    Host& host = Host::instance();
    std::lock_guard<std::mutex> lock(host.mutex());
    host.armFailure(entry, status);
    return 0;
}

void hostsim_freeze_clock(int frozen) {
    Host& host = Host::instance();
    std::lock_guard<std::mutex> lock(host.mutex());
    host.clock().freeze(frozen != 0);
}

void hostsim_step_clock(int32_t milliseconds) {
    Host& host = Host::instance();
    std::lock_guard<std::mutex> lock(host.mutex());
    host.clock().step(milliseconds);
}

int64_t hostsim_clock_ms(void) {
    Host& host = Host::instance();
    std::lock_guard<std::mutex> lock(host.mutex());
    return host.clock().nowMs();
}

long hostsim_call_count(const char* entry) {
    if (!entry || !isEntryPoint(entry)) return -1;
    Host& host = Host::instance();
    std::lock_guard<std::mutex> lock(host.mutex());
    return host.callCount(entry);
}

void hostsim_instant_sleep(int on) { Host::instance().instantSleep = on != 0; }

}  // extern "C"
