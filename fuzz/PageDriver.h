// Drives a DBInterface through a sequence of member calls taken from the fuzzer's bytes,
// against a host library whose replies come from the rest of the bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vantry::fuzz {

// Input layout: two bytes give the length of the call sequence; the sequence follows;
// every byte after it answers the host library's calls.
void runPageSession(const uint8_t* data, size_t size);

}  // namespace vantry::fuzz
