// A page's connection to the host: its node, whether the connection was opened, how long the
// page has been idle, and the detail level its tags are created with.
#pragma once

#include <cstdint>

#include "hostlink/BufferGuard.h"
#include "model/Capacities.h"

namespace vantry {

class PageConnection {
public:
    int32_t node() const { return NodeNdx; }  // 0 = none
    bool isOpen() const { return PageOpen; }   // the connection was opened successfully
    int16_t idleTicks() const { return IdleTicks; }
    int16_t detail() const { return PageDetail; }

    // Keeps a node at the library without an open connection on it (its link was lost):
    // such a page is ended and connected afresh.
    bool isLost() const { return NodeNdx != 0 && !PageOpen; }

    // A node from the library for a new connection, not open until its opening succeeds.
    void take(int32_t node) {
        NodeNdx = node;
        PageOpen = false;
    }
    // The library opened the connection on the page's node.
    void connected() { PageOpen = NodeNdx != 0; }
    // The connection can no longer be trusted (the host reported its link cut, or its
    // handles are being deleted); the node stays the page's until it is ended.
    void lost() { PageOpen = false; }
    // Gives the node up, for the call that ends it: the library may hand it to another page
    // or object at once, and no later call of this page may reach it.
    int32_t release() {
        const int32_t node = NodeNdx;
        NodeNdx = 0;
        PageOpen = false;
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

    template <typename F>
    void forEachGuard(F&& f) {
        f(pageDetailGuard_);
    }

    bool operator==(const PageConnection& o) const {
        return NodeNdx == o.NodeNdx && PageOpen == o.PageOpen && IdleTicks == o.IdleTicks &&
               PageDetail == o.PageDetail;
    }

private:
    int32_t NodeNdx = 0;
    bool PageOpen = false;
    int16_t IdleTicks = 0;
    int16_t PageDetail = 0;
    BufferGuard pageDetailGuard_;
};

}  // namespace vantry
