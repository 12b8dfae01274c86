// The host library as one DBInterface object calls it: every call is forwarded, and after
// each one the guards behind the buffers that the library fills are checked. A broken guard
// means that the library wrote past a buffer: the call ends with an automation error that
// names the entry point, and the object makes no host call from then on, since the library
// has shown that it damages memory. Members that make no host call still answer.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "hostlink/BufferGuard.h"
#include "hostlink/HostCallTrace.h"
#include "hostlink/HostLink.h"
#include "hostlink/LiveCounters.h"

namespace vantry {

class GuardedHostLink final : public HostLink {
public:
    // `trace`, when given, sees every call while an administrator has switched it on;
    // `counters`, when given, count this object, its calls and their times (the pages count
    // their nodes).
    explicit GuardedHostLink(std::shared_ptr<HostLink> library,
                             std::shared_ptr<HostCallTrace> trace = nullptr,
                             std::shared_ptr<LiveCounters> counters = nullptr);
    ~GuardedHostLink() override;
    GuardedHostLink(const GuardedHostLink&) = delete;
    GuardedHostLink& operator=(const GuardedHostLink&) = delete;

    // Gives the guard this object's value and checks it after every host call from now on.
    void watch(BufferGuard& guard);

    // The call buffers live in a block that each call borrows, shared with other objects: their
    // guards are known by where they lie in such a block, and watched only while a block is
    // bound. Every offset comes while the object is made.
    void watchInCallBlock(size_t offset);
    // Binds the block of a call that starts and gives its guards this object's value; returns
    // the block bound before (null: none), for the call to give back to restoreCallBuffers when
    // it ends. The enclosing call's guards are not set again: a write past its buffers made
    // before the inner call began is still found when its host call returns.
    unsigned char* bindCallBuffers(unsigned char* block);
    void restoreCallBuffers(unsigned char* block) {
        callBlock_ = block;
        library_->memberCallChanged(block != nullptr);
    }

    VANTRY_HOST_ENTRIES(VANTRY_HOST_OVERRIDE)
    uint32_t generation() override { return library_->generation(); }
    uint32_t expectGeneration(uint32_t generation) override {
        return library_->expectGeneration(generation);
    }

private:
    // Refuses the call once a guard is broken; otherwise makes it and checks every guard.
    template <typename Call>
    int16_t guarded(const char* entry, Call&& call);
    // The same, timed and counted; `nodeCall`: GetNodeNdx or hctintr, whose answer is no
    // link failure.
    template <typename Call>
    int16_t counted(const char* entry, bool nodeCall, Call&& call);
    // The same, timed and written to the trace.
    template <typename Call, typename Describe>
    int16_t traced(const char* entry, int32_t node, bool nodeCall, Call&& call,
                   Describe&& describe);
    int64_t nowMicroseconds() const;  // for the call times
    bool guardsIntact() const;
    [[noreturn]] void raiseOverrun() const;

    // What a DBInterface watches today (54 and 23); more only grow the lists as before.
    static constexpr size_t kGuardsOfAnObject = 64;
    static constexpr size_t kCallGuards = 32;

    std::shared_ptr<HostLink> library_;
    std::shared_ptr<HostCallTrace> trace_;
    std::shared_ptr<LiveCounters> counters_;
    GuardValue value_;
    std::vector<const BufferGuard*> guards_;  // filled while the object is made
    std::vector<size_t> callGuards_;  // the call buffers' guards, by offset; filled then too
    unsigned char* callBlock_ = nullptr;
    const char* brokenIn_ = nullptr;  // the entry point whose call broke a guard
};

}  // namespace vantry
