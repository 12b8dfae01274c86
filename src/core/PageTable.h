// The pages of one DBInterface object, allocated once at full size.
#pragma once

#include <array>
#include <cstdint>

#include "core/Capacities.h"
#include "tags/TagTable.h"
#include "tags/UpdateQueue.h"
#include "tags/ValueCache.h"

namespace vantry {

struct Page {
    int32_t NodeNdx = 0;     // host node of the connection; 0 = none
    bool PageOpen = false;   // the connection was opened successfully
    int16_t IdleTicks = 0;
    int16_t TagCnt = 0;      // registered tags, the highest valid handle
    int16_t CreatedCnt = 0;  // tags whose host handles exist
    // Handed to the library by reference when handles are created: last of the counts, with
    // a guard after it, so that a write past it cannot reach them.
    int16_t PageDetail = 0;
    BufferGuard PageDetailGuard;
    TagTable tags;
    ValueCache cache;
    UpdateQueue updates;

    template <typename F>
    void forEachGuard(F&& f) {
        f(PageDetailGuard);
        tags.forEachGuard(f);
        cache.forEachGuard(f);
        updates.forEachGuard(f);
    }
};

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
