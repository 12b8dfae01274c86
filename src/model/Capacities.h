// The fixed capacities of a DBInterface object, the use codes of its tags and the batch
// sizes of its host calls: the numbers that several parts of a page agree on.
#pragma once

#include <cstdint>

// Laid out in columns, and kept so by the formatter:
// clang-format off
namespace vantry {

constexpr int16_t kPageCount = 6;          // pages 0 to 5
constexpr int16_t kTagEntries = 1201;      // entries 0 to 1200 of every per-page table
constexpr int16_t kMaxTags = 1200;         // registration refuses a 1201st tag
constexpr int32_t kAsciiBufSize = 20000;   // text value buffer of a page
constexpr int32_t kTagNameSize = 80;       // fixed tag name
constexpr int32_t kIdleInterval = 10000;   // idle timer interval, milliseconds
constexpr int16_t kIdleLimit = 11;         // idle ticks before a page is closed

// The use codes a tag is registered with.
constexpr int16_t kAsciiUse = 1;           // read as text, in the ASCII fetch list
constexpr int16_t kRealUse = 2;            // read as a number, in the real fetch list
constexpr int16_t kSumUse = 4096;          // sum tag: reads answer "SUM USE OK"
constexpr int16_t kSumExtra = 30;          // the extra value stored with a sum tag

// What one host call handles at the most.
constexpr int16_t kCreateBatch = 400;      // tags per hchcrea call
constexpr int16_t kAsciiBatch = 100;       // handles per hcgetas call
constexpr int16_t kUpdateBatch = 400;      // handles per hcqupdt call
constexpr int16_t kValueBufSize = 600;     // characters of a value buffer

// The status that stands for a call that succeeded without making progress (a returned or
// batch count outside what was asked), so that a loop over it ends as after a failure.
constexpr int16_t kNoProgress = 32767;

}  // namespace vantry
// clang-format on
