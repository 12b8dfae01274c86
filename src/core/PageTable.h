// The pages of one DBInterface object, allocated once at full size.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "model/Capacities.h"
#include "model/Page.h"

namespace vantry {

// Where a page is in its life, as the table sees it between member calls.
enum class PageState : uint8_t {
    Free,    // beyond the pages in use
    Closed,  // no handles and no trusted connection: NewPage connects it (ending a lost node)
    Ready,   // connected and open, without handles: NewPage hands it out as it is
    InUse,   // holding host handles (or, for a page being cleaned, possibly holding them)
};

class PageTable {
public:
    int16_t count() const { return PageCnt; }  // pages 0 to count() - 1 are in use
    bool full() const { return PageCnt >= kPageCount; }
    // The plain range check, 0 <= p <= 5.
    static bool inRange(int32_t p) { return p >= 0 && p < kPageCount; }
    // The in-use check, 0 <= p <= PageCnt - 1.
    bool inUse(int32_t p) const { return p >= 0 && p < PageCnt && p < kPageCount; }

    // Ready: connected, open, and holding no host handles; NewPage hands it out as it is.
    bool ready(int32_t p) const {
        const Page& page = (*this)[p];
        return page.link.node() > 0 && page.link.isOpen() && page.tags.created() == 0;
    }
    // Holding no host handles and no working connection: Closed, or keeping a node whose
    // connection was lost. NewPage connects it, ending a lost node first.
    bool reconnectable(int32_t p) const {
        const Page& page = (*this)[p];
        return page.tags.created() == 0 && (page.link.node() == 0 || page.link.isLost());
    }

    PageState state(int32_t p) const {
        if (!inUse(p)) return PageState::Free;
        if (ready(p)) return PageState::Ready;
        if (reconnectable(p)) return PageState::Closed;
        return PageState::InUse;
    }

    // Page 0 is never closed as idle: a script's first page stays connected while the object
    // lives.
    static bool closesWhenIdle(int32_t p) { return p != 0; }

    // Takes the first page beyond those in use into use (no more than there are).
    void addPage() {
        if (!full()) ++PageCnt;
    }
    // NewPage handed the page out. A page handed out and later trimmed off the count is still
    // a page some script holds: its update calls fail, as a closed page's do, rather than
    // answer "nothing changed" while the script goes on showing its last values.
    void handOut(int32_t p) {
        if (inRange(p)) handedOut_ = static_cast<uint8_t>(handedOut_ | bit(p));
    }
    bool handedOutAndTrimmed(int32_t p) const {
        return inRange(p) && !inUse(p) && (handedOut_ & bit(p)) != 0;
    }

    // Gives back the pages at the end of those in use that hold no node.
    void dropClosedTail() {
        while (PageCnt > 0 && pages[static_cast<size_t>(PageCnt - 1)].link.node() == 0) --PageCnt;
    }

    // Every way to a page's bytes, the library's buffers and the kept texts included, goes
    // through these: a page never reached holds nothing but its guards.
    Page& operator[](int32_t p) {
        touch(p);
        return pages[static_cast<size_t>(p)];
    }
    const Page& operator[](int32_t p) const {
        touch(p);
        return pages[static_cast<size_t>(p)];
    }

    // Zero-fills again what the object wrote, leaving the table as it was made: every page it
    // reached, and the guards of the others.
    void clearWritten() {
        for (size_t p = 0; p < pages.size(); ++p) {
            if (touched & (1u << p))
                std::memset(static_cast<void*>(&pages[p]), 0, sizeof(Page));
            else
                pages[p].forEachGuard([](BufferGuard& guard) { guard = BufferGuard{}; });
        }
        PageCnt = 0;
        handedOut_ = 0;
        touched = 0;
    }

    VANTRY_GUARD_WALK(count_, handedOut, touched_, pages_)

    bool operator==(const PageTable& o) const {
        return PageCnt == o.PageCnt && handedOut_ == o.handedOut_ && pages == o.pages;
    }

private:
    static_assert(kPageCount <= 8, "a bit of handedOut_ and of touched per page");
    static uint8_t bit(int32_t p) { return static_cast<uint8_t>(1u << p); }
    void touch(int32_t p) const { touched |= static_cast<uint8_t>(1u << (p & 7)); }

    int16_t PageCnt = 0;
    uint8_t handedOut_ = 0;       // one bit per page that NewPage ever handed out
    mutable uint8_t touched = 0;  // a bit for each page reached since the table was made
    std::array<Page, kPageCount> pages;
};

}  // namespace vantry
