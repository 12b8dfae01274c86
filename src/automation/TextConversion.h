// Conversions whose rules belong to the platform: the system code page and the
// automation conversion of a double to text. Each platform layer defines them.
#pragma once

#include <cstddef>
#include <string>

#include "automation/BStr.h"

namespace vantry {

// UTF-16 to the system code page: '?' for a character it lacks, never a look-alike. In a
// multi-byte code page a character may take two bytes; lengths go by these bytes.
std::string toCodePage(const BStr& text);
// `count` bytes of the system code page back to UTF-16.
BStr fromCodePage(const char* bytes, size_t count);
// Whether every character of the system code page is one byte, and every byte one character.
bool codePageIsSingleByte();

// The platform's automation conversion of a double to text (the user's regional settings).
BStr doubleToText(double value);

// The symbols of the regional settings that the text of a number takes.
struct NumberSymbols {
    BStr decimal = u".";   // the decimal separator
    BStr negative = u"-";  // the negative sign
};

// The same rules written portably: up to 15 significant digits (a half rounded away from
// zero), no thousands separators, exponent form ("1E+15", "1E-05") outside the range that fixed
// notation can show. With "." as separator that text as it is; with another, a number in fixed
// notation takes the separator and the negative sign, one in exponent form keeps "." and "-".
BStr doubleToTextPortable(double value, const NumberSymbols& symbols);
BStr doubleToTextPortable(double value, char16_t decimalSeparator = u'.');

// The platform's automation conversion of a date to text (the user's regional settings).
// A date outside 1/1/100 to 12/31/9999, infinite or not a number has none: both raise the
// type-mismatch error, as a script engine does for such a date.
BStr dateToText(double oleDate);

// The same rules written portably, with the English settings; dateHasText says whether a
// value has a text at all.
bool dateHasText(double oleDate);
BStr dateToTextPortable(double oleDate);

// Windows-1252, written portably: the Linux code page.
std::string toWindows1252(const BStr& text);
BStr fromWindows1252(const char* bytes, size_t count);

}  // namespace vantry
