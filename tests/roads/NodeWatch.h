// A host library in front of the real one for one DBInterface object: it passes every call
// through unchanged and keeps the nodes that the library handed to this object and the
// object has not ended, so that a call reaching any other node is seen at once.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "hostlink/HostLink.h"

namespace vantry::roads {

class NodeWatch : public ForwardingHostLink {
public:
    explicit NodeWatch(std::shared_ptr<HostLink> library)
        : ForwardingHostLink(std::move(library)) {}

    // Nodes that GetNodeNdx gave this object and that it has not ended with hctintr.
    const std::set<int32_t>& held() const { return held_; }
    // GetNodeNdx calls so far: how often the object asked for a new connection.
    long nodeRequests() const { return nodeRequests_; }
    // Calls made to a node the object does not hold, since the last take.
    std::vector<std::string> takeStrayCalls() { return std::move(stray_); }

    // The two calls that change what the object holds; every other one passes through route.
    int16_t GetNodeNdx() override;
    int16_t hctintr(int32_t node) override;

private:
    // Node 0 stands for "no connection": it may be passed to the tag calls, whose statuses
    // then answer, but no connection is deleted or ended for it.
    HostLink& route(const char* entry, int32_t node) override;

    std::set<int32_t> held_;
    long nodeRequests_ = 0;
    std::vector<std::string> stray_;
};

}  // namespace vantry::roads
