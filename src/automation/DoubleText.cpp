#include <cmath>
#include <cstdio>

#include "automation/TextConversion.h"

namespace vantry {

BStr doubleToTextPortable(double value, char16_t decimalSeparator) {
    if (std::isnan(value)) return ascii("-1.#IND");
    if (std::isinf(value)) return ascii(value < 0 ? "-1.#INF" : "1.#INF");
    if (value == 0) return ascii("0");  // -0 has no sign of its own

    // %.15G is exactly the rule: 15 significant digits, trailing zeros dropped, and the
    // exponent form when the decimal exponent is below -4 or at least 15.
    char text[40];
    std::snprintf(text, sizeof text, "%.15G", value);
    BStr out;
    for (const char* c = text; *c; ++c) out.push_back(*c == '.' ? decimalSeparator : char16_t(*c));
    return out;
}

}  // namespace vantry
