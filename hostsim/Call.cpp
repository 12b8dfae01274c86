/*
 * Carries the bookkeeping around one entry point's call: its locks, the armed failure, the
 * argument and node checks, and the message behind a refusal. The constructor takes the calls lock
 * before anything else, and nodeInUse and lockPlant add the node's and the plant's when the call
 * first reaches them, which keeps the lock order. connected joins the two, so an entry point can
 * go straight from it to handle.
 */
#include "Call.h"

namespace hostsim {

Call::Call(const char* entry)
    : host_(Host::instance()), entry_(entry), share_(threadShare(ReadMostlyLock::kShares)),
      calls_(host_.mutex(), share_) {
    // Counted before armed failures are looked at, so a call that fails on request counts too.
    host_.countCall(entry, share_);
}

Node* Call::nodeInUse(int32_t node) {
    if (node < 1 || node > kMostNodes) return nullptr;
    // The mutex is not recursive, so a second look at the same node must reuse the lock taken at
    // the first.
    if (!node_.owns_lock()) {
        node_ = std::unique_lock<std::mutex>(host_.nodeLock(node));
        lockedNode_ = node;
    } else if (lockedNode_ != node) {
        return nullptr;  // one node per call
    }
    return host_.nodeInUse(node);
}

// Shared for every call, writes included (the plant locks the loop a write changes); only the
// scans that fall due take the plant alone, for a moment, before the call goes on shared.
void Call::lockPlant(Plant& plant) {
    if (plantRead_.held()) return;
    const int64_t now = host_.clock().nowMs();
    plantRead_.lock(plant.lock(), share_);
    if (!plant.scanDue(now)) return;
    // The shared hold goes first: asking for the lock alone while still holding a share would wait
    // for itself.
    plantRead_.unlock();
    {
        std::unique_lock<ReadMostlyLock> scanning(plant.lock());
        plant.advanceTo(now);
    }
    plantRead_.lock(plant.lock(), share_);
}

std::optional<int16_t> Call::injected() {
    auto status = host_.takeFailure(entry_);
    if (status)
        host_.setMessage(std::string(entry_) + ": failed on request with status " +
                         std::to_string(*status));
    return status;
}

int16_t Call::fail(int16_t status, const std::string& why) {
    host_.setMessage(std::string(entry_) + ": " + why);
    return status;
}

bool Call::present(std::initializer_list<const void*> pointers) {
    for (const void* pointer : pointers)
        if (!pointer) {
            fail(HOSTSIM_BAD_ARGUMENT, "a buffer or number the call needs was not given");
            return false;
        }
    return true;
}

Node* Call::connected(int32_t node, int16_t& status, bool needsLink) {
    Node* entry = nodeInUse(node);
    if (!entry || !entry->connected) {
        status = fail(HOSTSIM_NOT_CONNECTED, "node " + std::to_string(node) + " is not connected");
        return nullptr;
    }
    if (needsLink && entry->linkCut) {
        status = fail(HOSTSIM_LINK_DOWN, "the link of node " + std::to_string(node) + " is down");
        return nullptr;
    }
    lockPlant(*entry->plant);
    return entry;
}

NodeHandle* Call::handle(Node& node, int32_t nodeNumber, int16_t number, int16_t& status) {
    if (number < 1 || static_cast<size_t>(number) > node.handles.size()) {
        status = fail(HOSTSIM_BAD_HANDLE, "node " + std::to_string(nodeNumber) + " has no handle " +
                                              std::to_string(number) + " (it has " +
                                              std::to_string(node.handles.size()) + ")");
        return nullptr;
    }
    // Points into the vector, so it is good only until the handles are resized. With 3 handles,
    // number 3 is entry 2 and 4 is refused.
    return &node.handles[static_cast<size_t>(number - 1)];
}

}  // namespace hostsim
