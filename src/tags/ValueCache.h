// The per-page value cache: the ASCII and real fetch lists and their fetched values.
#pragma once

#include <array>
#include <cstdint>

#include "core/Capacities.h"

namespace vantry {

struct ValueCache {
    int16_t AsciiCnt = 0;
    std::array<int16_t, kTagEntries> AsciiList{};
    std::array<int16_t, kTagEntries> AsciiLen{};
    std::array<char, kAsciiBufSize> AsciiBuf{};  // code page characters, back to back

    int16_t RealCnt = 0;
    std::array<int16_t, kTagEntries> RealList{};
    std::array<double, kTagEntries> RealVal{};
};

}  // namespace vantry
