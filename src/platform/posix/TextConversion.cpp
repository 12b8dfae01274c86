// Linux: the system code page is Windows-1252; doubles and dates follow the English settings.
#include "automation/TextConversion.h"

namespace vantry {

std::string toCodePage(const BStr& text) { return toWindows1252(text); }
BStr fromCodePage(const char* bytes, size_t count) { return fromWindows1252(bytes, count); }
bool codePageIsSingleByte() { return true; }
BStr doubleToText(double value) { return doubleToTextPortable(value, u'.'); }
BStr dateToText(double oleDate) { return dateToTextPortable(oleDate); }

}  // namespace vantry
