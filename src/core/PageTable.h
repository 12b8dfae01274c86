// The pages of one DBInterface object, allocated once at full size.
#pragma once

#include <array>
#include <cstdint>

#include "model/Capacities.h"
#include "model/Page.h"

namespace vantry {

struct PageTable {
    int16_t PageCnt = 0;  // pages 0 to PageCnt - 1 are in use
    std::array<Page, kPageCount> pages;

    // The plain range check, 0 <= p <= 5.
    static bool inRange(int32_t p) { return p >= 0 && p < kPageCount; }
    // The in-use check, 0 <= p <= PageCnt - 1.
    bool inUse(int32_t p) const { return p >= 0 && p < PageCnt && p < kPageCount; }

    Page& operator[](int32_t p) { return pages[static_cast<size_t>(p)]; }
    const Page& operator[](int32_t p) const { return pages[static_cast<size_t>(p)]; }

    template <typename F>
    void forEachGuard(F&& f) {
        for (Page& page : pages) page.forEachGuard(f);
    }
};

}  // namespace vantry
