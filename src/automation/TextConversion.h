// Conversions whose rules belong to the platform: the system code page and the
// automation conversion of a double to text. Each platform layer defines them.
#pragma once

#include <cstddef>
#include <string>

#include "automation/BStr.h"

namespace vantry {

// UTF-16 to the system code page, one byte per character ('?' where unmappable).
std::string toCodePage(const BStr& text);
// The system code page back to UTF-16, one character per byte.
BStr fromCodePage(const char* bytes, size_t count);

// The platform's automation conversion of a double to text (the user's regional settings).
BStr doubleToText(double value);

// The same rules written portably: up to 15 significant digits, no thousands separators,
// exponent form ("1E+15", "1E-05") outside the range that fixed notation can show.
BStr doubleToTextPortable(double value, char16_t decimalSeparator = u'.');

// Windows-1252, written portably: the Linux code page.
std::string toWindows1252(const BStr& text);
BStr fromWindows1252(const char* bytes, size_t count);

}  // namespace vantry
