// The fixed capacities of a DBInterface object.
#pragma once

#include <cstdint>

namespace vantry {

constexpr int16_t kPageCount = 6;          // pages 0 to 5
constexpr int16_t kTagEntries = 1201;      // entries 0 to 1200 of every per-page table
constexpr int16_t kMaxTags = 1200;         // registration refuses a 1201st tag
constexpr int32_t kAsciiBufSize = 20000;   // text value buffer of a page
constexpr int32_t kTagNameSize = 80;       // fixed tag name
constexpr int32_t kIdleInterval = 10000;   // idle timer interval, milliseconds
constexpr int16_t kIdleLimit = 11;         // idle ticks before a page is closed

}  // namespace vantry
