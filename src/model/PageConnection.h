// A page's connection to the host: its node, whether the connection was opened, how long the
// page has been idle, and the detail level its tags are created with.
#pragma once

#include <cstdint>

#include "hostlink/BufferGuard.h"
#include "model/Capacities.h"

namespace vantry {

class PageConnection {
public:
    int32_t node() const { return node_; }  // 0 = none
    bool isOpen() const { return open_; }   // the connection was opened successfully
    int16_t idleTicks() const { return idleTicks_; }
    int16_t detail() const { return detail_; }

    // A node from the library for a new connection, not open until its opening succeeds.
    void take(int32_t node) {
        node_ = node;
        open_ = false;
    }
    void setOpen(bool open) { open_ = open; }
    // Gives the node up, for the call that ends it: the library may hand it to another page
    // or object at once, and no later call of this page may reach it.
    int32_t release() {
        const int32_t node = node_;
        node_ = 0;
        open_ = false;
        return node;
    }

    void resetIdle() { idleTicks_ = 0; }
    // One tick of the idle timer: counts up to the limit, and is true once the page has been
    // idle that long.
    bool idleTick() {
        if (idleTicks_ < kIdleLimit) {
            ++idleTicks_;
            return false;
        }
        return true;
    }

    // A registration's detail level; a page at level 1 keeps it until it is handed out again.
    void requestDetail(int16_t detail) {
        if (detail_ != 1) detail_ = detail;
    }
    void resetDetail() { detail_ = 0; }
    // Handed to the library by reference when handles are created: last of the fields, with a
    // guard after it, so that a write past it reaches nothing else.
    int16_t* detailSlot() { return &detail_; }

    template <typename F>
    void forEachGuard(F&& f) {
        f(detailGuard_);
    }

    bool operator==(const PageConnection& o) const {
        return node_ == o.node_ && open_ == o.open_ && idleTicks_ == o.idleTicks_ &&
               detail_ == o.detail_;
    }

private:
    int32_t node_ = 0;
    bool open_ = false;
    int16_t idleTicks_ = 0;
    int16_t detail_ = 0;
    BufferGuard detailGuard_;
};

}  // namespace vantry
