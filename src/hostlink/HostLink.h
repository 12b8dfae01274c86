// What the core calls of the host library: one member per entry point of hostlink.h,
// with the same names and parameters; the node comes last.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "hostlink/HostLinkEntries.h"

namespace vantry {

struct HostLink {
    virtual ~HostLink() = default;

#define VANTRY_HOST_MEMBER(name, params, args, node) virtual int16_t name params = 0;
    VANTRY_HOST_ENTRIES(VANTRY_HOST_MEMBER)
#undef VANTRY_HOST_MEMBER

    // The calling thread enters a member call of the object (`inside`), or leaves one (back
    // to the enclosing call, `inside`, or to none). A binding may keep what it learned of the
    // thread (its impersonation) between the host calls of one member call, never longer.
    virtual void memberCallChanged(bool /*inside*/) {}
};

// A host library in front of another: every call goes on unchanged to the one that `route`
// names (the next library, unless a derived class chooses otherwise). Fakes and watchers
// derive from it and write out only the entry points they change.
class ForwardingHostLink : public HostLink {
public:
    explicit ForwardingHostLink(std::shared_ptr<HostLink> next) : next_(std::move(next)) {}

#define VANTRY_HOST_FORWARD(name, params, args, node) \
    int16_t name params override { return route(#name, node).name args; }
    VANTRY_HOST_ENTRIES(VANTRY_HOST_FORWARD)
#undef VANTRY_HOST_FORWARD

protected:
    HostLink& next() { return *next_; }
    // Called before every forwarded call with its entry point and node (0 where it takes none).
    virtual HostLink& route(const char* /*entry*/, int32_t /*node*/) { return *next_; }

private:
    std::shared_ptr<HostLink> next_;
};

}  // namespace vantry
