// The per-page value cache: the ASCII and real fetch lists and their fetched values.
//
// A page that shows every one of its tags reads each from here on every refresh, so a lookup
// must not scan the lists. Next to each list the cache keeps, per handle, the first list
// position that holds it, and for the ASCII list the start of each value in AsciiBuf. The
// answers are exactly those of a scan from position 0 (the first position counts, starts are
// the lengths summed in list order).
//
// Lists change only through the members below. Lowering a count directly keeps the index
// right (a position at or above the count is never taken); after the host library has
// written into a list or its lengths, index*() rebuilds what it derives.
#pragma once

#include <array>
#include <cstdint>

#include "automation/BStr.h"
#include "core/Capacities.h"

namespace vantry {

// Handles 0 to 1201 have an index slot: every handle a list can be given by creation or by
// an update poll.
constexpr int16_t kHandleSlots = kTagEntries + 1;

struct ValueCache {
    int16_t AsciiCnt = 0;
    std::array<int16_t, kTagEntries> AsciiList{};
    std::array<int16_t, kTagEntries> AsciiLen{};
    std::array<char, kAsciiBufSize> AsciiBuf{};  // code page characters, back to back

    int16_t RealCnt = 0;
    std::array<int16_t, kTagEntries> RealList{};
    std::array<double, kTagEntries> RealVal{};

    void emptyAscii() { AsciiCnt = 0; }
    void emptyReal() { RealCnt = 0; }
    void emptyBoth() {
        emptyAscii();
        emptyReal();
    }

    // Appends a handle; false when the list is full.
    bool appendAscii(int16_t handle);
    bool appendReal(int16_t handle);

    // The first position holding the handle, or -1.
    int16_t FindAsciiSlot(int16_t handle) const;
    int16_t FindRealSlot(int16_t handle) const;

    // The cached text at ASCII position k: AsciiLen(k) characters from its start, fewer
    // where AsciiBuf ends first, empty when the start lies beyond it.
    BStr GetAsciiValue(int16_t k) const;
    double GetRealValue(int16_t k) const { return RealVal[static_cast<size_t>(k)]; }
    // GetRealValue(k) as text. The text is kept once made, until the list is fetched or
    // changed again, so a refresh does not format the same double on every read.
    BStr GetRealText(int16_t k) const;

    // After a fetch: the list's positions and, for ASCII, the starts of the values.
    void indexAscii();
    void indexReal();

private:
    std::array<int16_t, kHandleSlots> asciiFirst_{};
    std::array<int16_t, kHandleSlots> realFirst_{};
    std::array<int32_t, kTagEntries> asciiStart_{};  // 0-based; sums of 16-bit lengths need 32 bits

    static constexpr size_t kRealTextSize = 24;  // "-4.94065645841247E-324" and room to spare
    mutable std::array<std::array<char16_t, kRealTextSize>, kTagEntries> realText_{};
    mutable std::array<uint8_t, kTagEntries> realTextLen_{};  // 0: not made yet, else length + 1
};

}  // namespace vantry
