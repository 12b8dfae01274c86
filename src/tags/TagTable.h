// The per-page table of registered tags: the tag with handle h lives in entry h - 1.
#pragma once

#include <array>
#include <cstdint>

#include "core/Capacities.h"
#include "hostlink/BufferGuard.h"

namespace vantry {

using TagIdBlock = std::array<uint8_t, 8>;  // opaque host tag identifier

// What the tag members answer for a handle or page outside what they accept.
constexpr const char16_t* kInvalidEntry = u"%Invalid Handle/PageNdx";

struct TagTable {
    // An entry never written holds 80 characters of code 0.
    std::array<std::array<char16_t, kTagNameSize>, kTagEntries> TagNames{};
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

}  // namespace vantry
