#include "NodeWatch.h"

#include <string_view>

namespace vantry::roads {

HostLink& NodeWatch::route(const char* entry, int32_t node) {
    const std::string_view name(entry);
    if (node == 0 && (name == "hchdele" || name == "hctintr"))
        stray_.push_back(std::string(entry) + " with node 0, which is no connection");
    else if (node != 0 && held_.count(node) == 0)
        stray_.push_back(std::string(entry) + " on node " + std::to_string(node) +
                         ", which this object does not hold");
    return next();
}

int16_t NodeWatch::GetNodeNdx() {
    ++nodeRequests_;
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
