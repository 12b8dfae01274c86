// The per-page table of registered tags: the tag with handle h lives in entry h - 1.
#pragma once

#include <array>
#include <cstdint>

#include "automation/BStr.h"
#include "core/Capacities.h"
#include "hostlink/BufferGuard.h"

namespace vantry {

using TagIdBlock = std::array<uint8_t, 8>;  // opaque host tag identifier

// What the tag members answer for a handle or page outside what they accept.
constexpr const char16_t* kInvalidEntry = u"%Invalid Handle/PageNdx";

using TagName8 = std::array<char, kTagNameSize>;
using TagName16 = std::array<char16_t, kTagNameSize>;
// A page's names in UTF-16, for the names that 80 bytes cannot give back.
using WideTagNames = std::array<TagName16, kTagEntries>;

struct TagTable {
    // Each name is the text the library left, cut or padded with blanks to 80 characters. It
    // is kept as those 8-bit bytes, half of UTF-16, and converted when read back. In a
    // multi-byte code page 80 characters can take more bytes than an entry holds, or a cut
    // can split a character: a name that its 80 bytes do not give back exactly is kept in
    // UTF-16 instead, in WideNames. An entry never written holds 80 characters of code 0.
    std::array<TagName8, kTagEntries> TagNames{};
    std::array<bool, kTagEntries> TagNameWide{};  // entry e is in (*WideNames)[e]
    WideTagNames* WideNames = nullptr;  // the object's, where the code page is multi-byte

    // Stores what the library left in the name's copy (`count` bytes) in entry e.
    void storeName(size_t e, const char* bytes, size_t count);
    // The stored name of entry e: 80 characters.
    BStr name(size_t e) const;

    // The library is handed these three from an entry on and may write them in place: each
    // has its guard after it.
    std::array<TagIdBlock, kTagEntries> TagId{};  // contiguous: handed to the library in runs
    BufferGuard TagIdGuard;
    std::array<int16_t, kTagEntries> TagUse{};
    BufferGuard TagUseGuard;
    std::array<int16_t, kTagEntries> TagExtra{};
    BufferGuard TagExtraGuard;

    template <typename F>
    void forEachGuard(F&& f) {
        f(TagIdGuard);
        f(TagUseGuard);
        f(TagExtraGuard);
    }
};

// The UTF-16 names of every page of an object, made with it where the code page is multi-byte.
struct WideTagNamePages {
    std::array<WideTagNames, kPageCount> pages{};
};

}  // namespace vantry
