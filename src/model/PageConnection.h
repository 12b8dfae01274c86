// A page's connection to the host: its node, the state of its connection, how long the
// page has been idle, and the detail level its tags are created with.
#pragma once

#include <cstdint>

#include "hostlink/BufferGuard.h"
#include "hostlink/GuardWalk.h"
#include "model/Capacities.h"
#include "model/ProgramError.h"

namespace vantry {

// The state of a page's connection. Zero is Closed, so a zero-filled page is Closed.
enum class LinkState : uint8_t {
    Closed,    // no node
    Opening,   // a node from the library, not yet opened on
    Open,      // opened, and trusted
    Cleaning,  // open, while the host deletes its handles: not handed out until that succeeds
    Lost,      // the node is kept but its connection is not trusted: ended before reuse
    Gone,      // the node came from an incarnation of the library that is gone: no call may
               // reach the library with it, not even the one that would end it
};

class PageConnection {
public:
    int32_t node() const { return NodeNdx; }            // 0 = none
    uint32_t generation() const { return Generation; }  // of the library that gave the node
    bool isGone() const { return state_ == LinkState::Gone; }
    LinkState state() const { return state_; }
    bool isOpen() const { return state_ == LinkState::Open; }
    int16_t idleTicks() const { return IdleTicks; }
    int16_t detail() const { return PageDetail; }

    // Keeps a node at the library without a trusted connection on it: such a page is ended
    // and connected afresh. A connection whose opening or cleaning never finished is one.
    bool isLost() const { return NodeNdx != 0 && state_ != LinkState::Open; }

    // The transitions below each hold in the states they name; called in any other they are
    // a fault of the calling code (programError), never a silent no-op.

    // Taken: a node from the library's incarnation `generation` for a new connection, on a
    // Closed page, not open until its opening succeeds. Node 0 is no node: the page stays
    // Closed.
    void take(int32_t node, uint32_t generation) {
        if (state_ != LinkState::Closed) programError("take() of a page that holds a node");
        NodeNdx = node;
        Generation = generation;
        state_ = node != 0 ? LinkState::Opening : LinkState::Closed;
    }
    // Connected: the library opened the connection on the page's node (Opening -> Open).
    void connected() {
        if (state_ != LinkState::Opening) programError("connected() of a page not Opening");
        state_ = LinkState::Open;
    }
    // Cleaning: the host is asked to delete an Open page's handles. Until cleaned() the host
    // may still hold them, and new tags would be numbered after them.
    void startCleaning() {
        if (state_ != LinkState::Open) programError("startCleaning() of a page not Open");
        state_ = LinkState::Cleaning;
    }
    // Cleaned: the host deleted the handles (Cleaning -> Open).
    void cleaned() {
        if (state_ != LinkState::Cleaning) programError("cleaned() of a page not Cleaning");
        state_ = LinkState::Open;
    }
    // Lost: the connection can no longer be trusted (the host reported its link cut, or its
    // handles could not be deleted); the node stays the page's until it is ended. Only a page
    // with a node can lose it.
    void lost() {
        if (NodeNdx == 0) programError("lost() of a page without a node");
        // A page whose library was replaced stays Gone: its node is nothing to end.
        if (state_ != LinkState::Gone) state_ = LinkState::Lost;
    }
    // Gone: the library that gave the node was replaced; the node means nothing to the one
    // now called, or names another connection there. Kept until released, never used.
    void gone() {
        if (NodeNdx == 0) programError("gone() of a page without a node");
        state_ = LinkState::Gone;
    }
    // Given back: gives the node up (any state -> Closed), for the call that ends it. The
    // library may hand it to another page or object at once, and no later call of this page
    // may reach it.
    int32_t release() {
        const int32_t node = NodeNdx;
        NodeNdx = 0;
        state_ = LinkState::Closed;
        return node;
    }

    void resetIdle() { IdleTicks = 0; }
    // One tick of the idle timer: counts up to the limit, and is true once the page has been
    // idle that long.
    bool idleTick() {
        if (IdleTicks < kIdleLimit) {
            ++IdleTicks;
            return false;
        }
        return true;
    }

    // A registration's detail level; a page at level 1 keeps it until it is handed out again.
    void requestDetail(int16_t detail) {
        if (PageDetail != 1) PageDetail = detail;
    }
    void resetDetail() { PageDetail = 0; }
    // Handed to the library by reference when handles are created: last of the fields, with a
    // guard after it, so that a write past it reaches nothing else.
    int16_t* detailSlot() { return &PageDetail; }

    VANTRY_GUARD_WALK(node, generation, state, idle, detail, detailGuard)

    bool operator==(const PageConnection& o) const {
        return NodeNdx == o.NodeNdx && Generation == o.Generation && state_ == o.state_ &&
               IdleTicks == o.IdleTicks && PageDetail == o.PageDetail;
    }

private:
    int32_t NodeNdx = 0;
    uint32_t Generation = 0;
    LinkState state_ = LinkState::Closed;
    int16_t IdleTicks = 0;
    int16_t PageDetail = 0;
    BufferGuard pageDetailGuard_;
};

}  // namespace vantry
