#include "NodeWatch.h"

namespace vantry::roads {

HostLink& NodeWatch::route(const char* entry, int32_t node) {
    if (node != 0 && held_.count(node) == 0)
        stray_.push_back(std::string(entry) + " on node " + std::to_string(node) +
                         ", which this object does not hold");
    return next();
}

int16_t NodeWatch::GetNodeNdx() {
    int16_t node = next().GetNodeNdx();
    if (node > 0) held_.insert(node);
    return node;
}

int16_t NodeWatch::hctintr(int32_t node) {
    int16_t status = route("hctintr", node).hctintr(node);
    // Ended as far as the object knows, whatever the status: it must not call it again.
    held_.erase(node);
    return status;
}

}  // namespace vantry::roads
