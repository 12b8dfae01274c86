// The per-page queue of changed tag handles.
#pragma once

#include <array>
#include <cstdint>

#include "core/Capacities.h"
#include "hostlink/BufferGuard.h"

namespace vantry {

struct UpdateQueue {
    int16_t UpdCnt = 0;  // entries filled
    int16_t UpdPos = 0;  // next entry to hand out
    std::array<int16_t, kTagEntries> UpdList{};  // filled by the library
    BufferGuard UpdListGuard;

    template <typename F>
    void forEachGuard(F&& f) {
        f(UpdListGuard);
    }
};

}  // namespace vantry
