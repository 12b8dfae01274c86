// The per-page value cache: the ASCII and real fetch lists and their fetched values.
//
// A page that shows every one of its tags reads each from here on every refresh, so a lookup
// must not scan the lists. Next to each list the cache keeps, per handle, the first list
// position that holds it, and for the ASCII list the start of each value in AsciiBuf. The
// answers are exactly those of a scan from position 0 (the first position counts, starts are
// the lengths summed in list order).
//
// The lists change only through the members below. A fetch hands their raw buffers to the
// host library, which may write them in place, and the cache indexes itself again on the way
// out, whatever happened in between.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "automation/BStr.h"
#include "model/Capacities.h"
#include "hostlink/BufferGuard.h"
#include "hostlink/GuardWalk.h"

namespace vantry {

// Handles 0 to 1201 have an index slot: every handle a list can be given by creation or by
// an update poll.
constexpr int16_t kHandleSlots = kTagEntries + 1;

// What a fetch of the ASCII list hands the library: the list from position 0, the lengths
// it fills, and the text buffer that the values go into back to back.
struct AsciiFetchBuffers {
    int16_t count;  // handles in the list
    int16_t* handles;
    int16_t* lengths;
    char* text;  // kAsciiBufSize characters
};
// What a fetch of the real list hands the library: the count itself (a library that fills
// fewer values lowers it), the list and the values.
struct RealFetchBuffers {
    int16_t* count;
    int16_t* handles;
    double* values;
};

class ValueCache {
public:
    int16_t asciiCount() const { return AsciiCnt; }
    int16_t realCount() const { return RealCnt; }
    const std::array<int16_t, kTagEntries>& asciiList() const { return AsciiList; }
    const std::array<int16_t, kTagEntries>& asciiLengths() const { return AsciiLen; }
    const std::array<char, kAsciiBufSize>& asciiText() const { return AsciiBuf; }
    const std::array<int16_t, kTagEntries>& realList() const { return RealList; }
    const std::array<double, kTagEntries>& realValues() const { return RealVal; }

    VANTRY_GUARD_WALK(asciiCount, asciiList, asciiListGuard, asciiLen, asciiLenGuard, asciiBuf,
                      realCount, realList, realListGuard, realVal, realValGuard, asciiFirst,
                      realFirst, asciiStart, asciiText, realText)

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
    int16_t FindAsciiSlot(int16_t handle) const {
        return findSlot(AsciiList, AsciiCnt, asciiFirst_, handle);
    }
    int16_t FindRealSlot(int16_t handle) const {
        return findSlot(RealList, RealCnt, realFirst_, handle);
    }

    // The cached text at ASCII position k: AsciiLen(k) characters from its start, fewer
    // where AsciiBuf ends first, empty when the start lies beyond it.
    BStr GetAsciiValue(int16_t k) const {
        if (k < 0 || k >= AsciiCnt) return {};
        const ShortText& kept = asciiText_[static_cast<size_t>(k)];
        return kept.made() ? kept.get() : makeAsciiValue(k);
    }
    // Whether the text at ASCII position k lies wholly inside AsciiBuf: one that begins
    // beyond it or crosses its end would read empty or cut.
    bool holdsWhole(int16_t k) const {
        if (k < 0 || k >= AsciiCnt) return false;
        const auto slot = static_cast<size_t>(k);
        return asciiStart_[slot] + int32_t{AsciiLen[slot]} <= kAsciiBufSize;
    }
    // The real value at position k as text.
    BStr getRealText(int16_t k) const {
        const RealText& kept = realText_[static_cast<size_t>(k)];
        return kept.made() ? kept.get() : makeRealText(k);
    }

    // Hands the ASCII list's buffers to `fetch`, which returns 0 or the status that stopped
    // it; a failure empties the list. A fault thrown by `fetch` empties it too and goes on.
    // Either way the list is indexed again before this returns.
    template <typename Fetch>
    int16_t fetchAscii(Fetch&& fetch) {
        Reindex done{*this, &ValueCache::indexAscii};
        int16_t status = 0;
        try {
            status = fetch(
                AsciiFetchBuffers{AsciiCnt, AsciiList.data(), AsciiLen.data(), AsciiBuf.data()});
        } catch (...) {
            emptyAscii();
            throw;
        }
        if (status != 0) emptyAscii();
        return status;
    }
    // The same for the real list. The library can lower its count, never raise it.
    template <typename Fetch>
    int16_t fetchReal(Fetch&& fetch) {
        Reindex done{*this, &ValueCache::indexReal};
        const int16_t asked = RealCnt;
        int16_t status = 0;
        try {
            status = fetch(RealFetchBuffers{&RealCnt, RealList.data(), RealVal.data()});
        } catch (...) {
            emptyReal();
            throw;
        }
        RealCnt = std::clamp<int16_t>(RealCnt, 0, asked);
        if (status != 0) emptyReal();
        return status;
    }

    bool operator==(const ValueCache& o) const {
        return AsciiCnt == o.AsciiCnt && AsciiList == o.AsciiList && AsciiLen == o.AsciiLen &&
               AsciiBuf == o.AsciiBuf && RealCnt == o.RealCnt && RealList == o.RealList &&
               RealVal == o.RealVal;
    }

private:
    struct Reindex {
        ValueCache& cache;
        void (ValueCache::*index)();
        ~Reindex() { (cache.*index)(); }
    };
    // The list's positions and, for ASCII, the starts of the values.
    void indexAscii();
    void indexReal();

    using List = std::array<int16_t, kTagEntries>;
    using FirstIndex = std::array<int16_t, kHandleSlots>;

    // The text a read returns for a list position, kept once made until the list is fetched
    // or that position is given again, so a refresh does not convert the same value twice.
    // Texts of up to 7 characters fit the result string's own buffer: handing one out is a
    // fixed-size copy and no allocation.
    template <size_t Capacity>
    struct KeptText {
        static_assert(Capacity >= kShortString);
        static constexpr bool kNoGuards = true;
        std::array<char16_t, Capacity> chars{};
        uint8_t size = 0;  // 0: not made yet, else length + 1

        bool made() const { return size != 0; }
        BStr get() const {
            size_t length = size - 1u;
            return length <= kShortString ? shortString(chars.data(), length)
                                          : BStr(chars.data(), length);
        }
        void keep(const BStr& text) {
            if (text.size() > Capacity) return;
            std::copy(text.begin(), text.end(), chars.begin());
            size = static_cast<uint8_t>(text.size() + 1);
        }
    };
    using ShortText = KeptText<kShortString>;
    using RealText = KeptText<23>;  // "-4.94065645841247E-324" and room to spare

    static bool hasSlot(int16_t handle) { return handle >= 0 && handle < kHandleSlots; }
    // The index entry of a handle is trusted only when it points inside the list at that very
    // handle; for every handle in the list it holds the first position, so this answers as a scan.
    static int16_t findSlot(const List& list, int16_t count, const FirstIndex& first,
                            int16_t handle) {
        if (!hasSlot(handle)) return scanSlot(list, count, handle);
        int16_t k = first[static_cast<size_t>(handle)];
        return k >= 0 && k < count && list[static_cast<size_t>(k)] == handle ? k : int16_t(-1);
    }
    static int16_t scanSlot(const List& list, int16_t count, int16_t handle);

    BStr makeAsciiValue(int16_t k) const;
    BStr makeRealText(int16_t k) const;

    // The lists and their lengths and values are handed to the library, which may write them
    // in place: each has its guard after it. AsciiBuf is only ever written by a fetch.
    int16_t AsciiCnt = 0;
    std::array<int16_t, kTagEntries> AsciiList{};
    BufferGuard asciiListGuard_;
    std::array<int16_t, kTagEntries> AsciiLen{};
    BufferGuard asciiLenGuard_;
    std::array<char, kAsciiBufSize> AsciiBuf{};  // code page characters, back to back

    int16_t RealCnt = 0;
    std::array<int16_t, kTagEntries> RealList{};
    BufferGuard realListGuard_;
    std::array<double, kTagEntries> RealVal{};
    BufferGuard realValGuard_;

    FirstIndex asciiFirst_{};
    FirstIndex realFirst_{};
    std::array<int32_t, kTagEntries> asciiStart_{};  // 0-based; sums of 16-bit lengths need 32 bits
    mutable std::array<ShortText, kTagEntries> asciiText_{};
    mutable std::array<RealText, kTagEntries> realText_{};
};

}  // namespace vantry
