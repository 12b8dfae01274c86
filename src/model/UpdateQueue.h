// The per-page queue of changed tag handles: filled by the library's update poll or with
// every created handle, and handed out one at a time. Every handle it hands out names a
// table entry, and a position outside what it holds is never read.
#pragma once

#include <array>
#include <cstdint>

#include "hostlink/BufferGuard.h"
#include "hostlink/GuardWalk.h"
#include "model/Capacities.h"

namespace vantry {

class UpdateQueue {
public:
    int16_t count() const { return UpdCnt; }     // entries filled
    int16_t position() const { return UpdPos; }  // next entry to hand out
    bool empty() const { return UpdCnt == 0; }
    const std::array<int16_t, kTagEntries>& entries() const { return UpdList; }

    // The next handle, or 0 when nothing waits. A queue emptied by it starts again at entry 0.
    int16_t pop();

    // One delivery of the library: `deliver(count, list)` is handed the count and the list to
    // fill, and its status is returned. The queue then keeps the first min(count, 400) handles
    // that name a table entry, in order; `claimed` is the count the library set.
    template <typename Deliver>
    int16_t receive(Deliver&& deliver, int16_t& claimed) {
        Accept accept{*this, claimed};
        return deliver(&UpdCnt, UpdList.data());
    }

    // Every handle from 1 to `created`, in order, from entry 0 on.
    void refill(int16_t created);
    void clear() {
        UpdCnt = 0;
        UpdPos = 0;
    }

    VANTRY_GUARD_WALK(count, position, list, listGuard)

    bool operator==(const UpdateQueue& o) const {
        return UpdCnt == o.UpdCnt && UpdPos == o.UpdPos && UpdList == o.UpdList;
    }

private:
    // Makes the queue sound on the way out of a delivery, whatever happened in it.
    struct Accept {
        UpdateQueue& queue;
        int16_t& claimed;
        ~Accept() {
            claimed = queue.UpdCnt;
            queue.takeDelivered();
        }
    };
    void takeDelivered();

    int16_t UpdCnt = 0;
    int16_t UpdPos = 0;
    std::array<int16_t, kTagEntries> UpdList{};  // filled by the library
    BufferGuard updListGuard_;
};

}  // namespace vantry
