// Small text helpers of the simulated host: case folding, trimming, locale-free numbers,
// and copying into the caller's fixed buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace hostsim {

std::string upper(std::string_view text);
std::string_view trim(std::string_view text);
bool equalsNoCase(std::string_view a, std::string_view b);

// A whole decimal integer, or nothing.
std::optional<int64_t> parseInteger(std::string_view text);
// A decimal number as an operator types it ("12", "-0.5", "1e3"), or nothing.
std::optional<double> parseNumber(std::string_view text);
// `value` with exactly `decimals` digits after the point, whatever the process locale.
std::string formatFixed(double value, int decimals);
// `value` rounded to what formatFixed shows.
double roundTo(double value, int decimals);

// At most `limit` characters of `text`, with "..." when it was longer.
std::string clip(std::string_view text, size_t limit);

// Copies the front of `text` into a caller's buffer of `capacity` bytes and sets `length`
// to the number of bytes written. Nothing is written past the capacity, and no NUL.
void putText(char* buffer, size_t capacity, std::string_view text, int16_t* length);

}  // namespace hostsim
