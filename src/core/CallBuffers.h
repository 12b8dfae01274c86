// The buffers of one member call: borrowed from the blocks of the object's thread for as long
// as the call runs, and bound to the object's guarded host link meanwhile, so that a write
// past one of them is caught after the host call that made it. A call made inside another
// (a message handled while a host call runs) borrows a block of its own; when it ends the
// outer call's block is bound again.
#pragma once

#include <new>
#include <optional>

#include "hostlink/GuardedHostLink.h"
#include "model/HostScratch.h"
#include "platform/TableBlocks.h"

namespace vantry {

class CallBuffers {
public:
    CallBuffers(TableBlocks& blocks, GuardedHostLink& host)
        : blocks_(blocks),
          host_(host),
          buffers_(std::launder(static_cast<HostScratch*>(blocks.Lend(sizeof(HostScratch))))),
          outer_(host_.bindCallBlock(reinterpret_cast<unsigned char*>(buffers_))) {}
    ~CallBuffers() {
        host_.restoreCallBlock(outer_);
        blocks_.Return(buffers_, sizeof(HostScratch));
    }
    CallBuffers(const CallBuffers&) = delete;
    CallBuffers& operator=(const CallBuffers&) = delete;

    HostScratch& operator*() const { return *buffers_; }
    HostScratch* operator->() const { return buffers_; }

private:
    TableBlocks& blocks_;
    GuardedHostLink& host_;
    HostScratch* const buffers_;
    unsigned char* const outer_;  // the enclosing call's block, bound again at the end
};

// A call's buffers borrowed at their first use, for as long as this lives.
class CallBuffersOnDemand final : public ScratchOnDemand {
public:
    CallBuffersOnDemand(TableBlocks& blocks, GuardedHostLink& host)
        : blocks_(blocks), host_(host) {}
    HostScratch& buffers() override {
        if (!call_) call_.emplace(blocks_, host_);
        return **call_;
    }

private:
    TableBlocks& blocks_;
    GuardedHostLink& host_;
    std::optional<CallBuffers> call_;
};

}  // namespace vantry
