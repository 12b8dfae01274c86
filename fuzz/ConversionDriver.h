// Drives the variant and text conversions with values taken from the fuzzer's bytes: every
// variant subtype to text, text to the code page and back, dates and doubles by their raw
// bits. A conversion may refuse a value only with the type-mismatch error; a broken rule
// between two conversions ends the run.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vantry::fuzz {

// Input layout: a sequence of steps, each an operation byte and its bytes.
void runConversions(const uint8_t* data, size_t size);

}  // namespace vantry::fuzz
