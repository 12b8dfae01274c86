// The automation string: UTF-16, may hold NUL characters.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vantry {

using BStr = std::u16string;

// Characters a BStr holds in its own buffer, without allocating.
constexpr size_t kShortString = 7;

// A string of `length` (at most kShortString) characters from a buffer that holds at least
// kShortString: one copy of constant size, so building it calls nothing. For values read
// again and again.
[[gnu::flatten]] inline BStr shortString(const char16_t* chars, size_t length) {
    BStr text(chars, kShortString);
    text.erase(length);
    return text;
}

// Widens plain ASCII text (our own fixed texts) to an automation string.
BStr ascii(std::string_view text);

// Decimal text of a number: a leading "-" when negative, nothing before a positive one.
BStr decimal(int64_t value);

// UTF-8 rendering for diagnostics and exception messages.
std::string toUtf8(const BStr& text);

}  // namespace vantry
