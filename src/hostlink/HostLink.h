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

    // The incarnation of the library that a call made now reaches. Nodes belong to the
    // incarnation that handed them out: one that was replaced (a host process started afresh)
    // numbers its nodes anew, so an old node there is another connection's. 0: a library
    // that is never replaced.
    virtual uint32_t generation() { return 0; }
    // The calls that follow are meant for nodes of `generation` (0: for any): a library that
    // would make them on another incarnation refuses them instead. Returns the expectation it
    // replaces, for the caller to put back.
    virtual uint32_t expectGeneration(uint32_t /*generation*/) { return 0; }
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
    uint32_t generation() override { return next_->generation(); }
    uint32_t expectGeneration(uint32_t generation) override {
        return next_->expectGeneration(generation);
    }
    void memberCallChanged(bool inside) override { next_->memberCallChanged(inside); }

protected:
    HostLink& next() { return *next_; }
    // Called before every forwarded call with its entry point and node (0 where it takes none).
    virtual HostLink& route(const char* /*entry*/, int32_t /*node*/) { return *next_; }

private:
    std::shared_ptr<HostLink> next_;
};

}  // namespace vantry
