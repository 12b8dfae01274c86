#include "Call.h"

namespace hostsim {

Call::Call(const char* entry) : host_(Host::instance()), entry_(entry), lock_(host_.mutex()) {
    host_.countCall(entry);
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
    Node* entry = host_.nodeInUse(node);
    if (!entry || !entry->connected) {
        status = fail(HOSTSIM_NOT_CONNECTED, "node " + std::to_string(node) + " is not connected");
        return nullptr;
    }
    if (needsLink && entry->linkCut) {
        status = fail(HOSTSIM_LINK_DOWN, "the link of node " + std::to_string(node) + " is down");
        return nullptr;
    }
    entry->plant->advanceTo(host_.clock().nowMs());
    return entry;
}

NodeHandle* Call::handle(Node& node, int32_t nodeNumber, int16_t number, int16_t& status) {
    if (number < 1 || static_cast<size_t>(number) > node.handles.size()) {
        status = fail(HOSTSIM_BAD_HANDLE, "node " + std::to_string(nodeNumber) + " has no handle " +
                                              std::to_string(number) + " (it has " +
                                              std::to_string(node.handles.size()) + ")");
        return nullptr;
    }
    return &node.handles[number - 1];
}

}  // namespace hostsim
