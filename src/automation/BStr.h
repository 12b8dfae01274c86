// The automation string: UTF-16, may hold NUL characters.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vantry {

using BStr = std::u16string;

// Widens plain ASCII text (our own fixed texts) to an automation string.
BStr ascii(std::string_view text);

// Decimal text of a number: a leading "-" when negative, nothing before a positive one.
BStr decimal(int64_t value);

// UTF-8 rendering for diagnostics and exception messages.
std::string toUtf8(const BStr& text);

}  // namespace vantry
