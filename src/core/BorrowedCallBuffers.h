// The buffers of one member call: borrowed from the blocks of the object's thread for as long
// as the call runs, and bound to the object's guarded host link meanwhile, so that a write
// past one of them is caught after the host call that made it. A call made inside another
// (a message handled while a host call runs) borrows a block of its own; when it ends the
// outer call's block is bound again.
#pragma once

#include <new>
#include <optional>

#include "hostlink/GuardedHostLink.h"
#include "model/CallBuffers.h"
#include "platform/TableBlocks.h"

namespace vantry {

class BorrowedCallBuffers {
public:
    BorrowedCallBuffers(TableBlocks& blocks, GuardedHostLink& host)
        : blocks_(blocks),
          host_(host),
          buffers_(std::launder(static_cast<CallBuffers*>(blocks.LendAsLeft(sizeof(CallBuffers))))),
          outer_(host_.bindCallBuffers(reinterpret_cast<unsigned char*>(buffers_))) {}
    ~BorrowedCallBuffers() {
        host_.restoreCallBuffers(outer_);
        blocks_.ReturnLent(buffers_, sizeof(CallBuffers));
    }
    BorrowedCallBuffers(const BorrowedCallBuffers&) = delete;
    BorrowedCallBuffers& operator=(const BorrowedCallBuffers&) = delete;

    CallBuffers& operator*() const { return *buffers_; }
    CallBuffers* operator->() const { return buffers_; }

private:
    TableBlocks& blocks_;
    GuardedHostLink& host_;
    CallBuffers* const buffers_;
    unsigned char* const outer_;  // the enclosing call's block, bound again at the end
};

// A call's buffers borrowed at their first use, for as long as this lives.
class BorrowedCallBuffersOnDemand final : public CallBuffersOnDemand {
public:
    BorrowedCallBuffersOnDemand(TableBlocks& blocks, GuardedHostLink& host)
        : blocks_(blocks), host_(host) {}
    CallBuffers& buffers() override {
        if (!call_) call_.emplace(blocks_, host_);
        return **call_;
    }

private:
    TableBlocks& blocks_;
    GuardedHostLink& host_;
    std::optional<BorrowedCallBuffers> call_;
};

}  // namespace vantry
