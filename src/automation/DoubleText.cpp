// The automation conversion of a double to text, written portably: the text of "%.15G" (15
// significant digits, trailing zeros dropped, the exponent form below 1E-04 and from 1E+15),
// with a half rounded away from zero as the platform's runtime rounds it, then the regional
// symbols. No locale, no lock and no allocation beyond the result's own.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "automation/TextConversion.h"

namespace vantry {
namespace {

constexpr int kDigits = 15;

// The significant digits of a positive finite double, rounded to kDigits, and the decimal
// exponent of the first: value ~ 0.d1d2...d15 * 10^(exponent + 1).
struct Digits {
    char digit[kDigits + 1];  // kDigits + 1 while rounding
    int exponent;
};

// Parses to_chars' scientific form "d.ddd...e+XX" with `count` digits.
void readScientific(const char* text, int count, char* digits, int& exponent) {
    digits[0] = text[0];
    std::memcpy(digits + 1, text + 2, static_cast<size_t>(count - 1));
    const char* e = text + count + 1;  // 'e'
    int value = 0;
    for (const char* c = e + 2; *c; ++c) value = value * 10 + (*c - '0');
    exponent = e[1] == '-' ? -value : value;
}

// Whether `value` is exactly the 16-digit decimal `digits` * 10^(exponent - 15): a tie between
// two texts of 15 digits. Its last digit is 5, so it is odd: an integer only up to 10 times it
// (past 2^53 no double is odd), a fraction only when 5^s divides it for 10^-s.
bool isExactly(double value, const char* digits, int exponent) {
    uint64_t whole = 0;
    for (int k = 0; k <= kDigits; ++k) whole = whole * 10 + static_cast<uint64_t>(digits[k] - '0');
    const int scale = exponent - kDigits;
    if (scale >= 0) {
        if (scale > 1) return false;
        const uint64_t exact = scale ? whole * 10 : whole;
        return value < 1e17 && std::trunc(value) == value && static_cast<uint64_t>(value) == exact;
    }
    uint64_t odd = whole;
    for (int s = 0; s < -scale; ++s) {
        if (odd % 5) return false;
        odd /= 5;
    }
    // value = odd * 2^scale exactly; scaling by a power of two is exact here (no overflow).
    return odd < (uint64_t(1) << 53) && std::ldexp(value, -scale) == static_cast<double>(odd);
}

Digits roundedDigits(double value) {
    Digits out{};
    char text[40];
    // One digit more: unless it is a 5, it alone tells which way to round.
    auto end =
        std::to_chars(text, text + sizeof text - 1, value, std::chars_format::scientific, kDigits)
            .ptr;
    *end = '\0';
    char sixteen[kDigits + 1];
    readScientific(text, kDigits + 1, sixteen, out.exponent);
    std::memcpy(out.digit, sixteen, kDigits);
    bool up = sixteen[kDigits] > '5';
    if (sixteen[kDigits] == '5') {
        if (isExactly(value, sixteen, out.exponent)) {
            up = true;  // a half: away from zero
        } else {        // the 16th digit may itself be rounded: take the 15 digits directly
            end = std::to_chars(text, text + sizeof text - 1, value, std::chars_format::scientific,
                                kDigits - 1)
                      .ptr;
            *end = '\0';
            readScientific(text, kDigits, out.digit, out.exponent);
            return out;
        }
    }
    if (up) {
        int k = kDigits - 1;
        for (; k >= 0 && out.digit[k] == '9'; --k) out.digit[k] = '0';
        if (k >= 0) {
            ++out.digit[k];
        } else {  // 999...9 became 1000...0
            out.digit[0] = '1';
            ++out.exponent;
        }
    }
    return out;
}

// Appends ASCII to a UTF-16 buffer.
struct Text {
    char16_t chars[64];
    size_t size = 0;
    void put(char c) { chars[size++] = static_cast<char16_t>(c); }
    void put(const char* c, int count) {
        for (int k = 0; k < count; ++k) put(c[k]);
    }
};

// d.dddE+XX: at least two digits of exponent, three when it needs them.
void writeExponentForm(const Digits& d, int significant, Text& out) {
    out.put(d.digit[0]);
    if (significant > 1) {
        out.put('.');
        out.put(d.digit + 1, significant - 1);
    }
    out.put('E');
    out.put(d.exponent < 0 ? '-' : '+');
    const int magnitude = d.exponent < 0 ? -d.exponent : d.exponent;
    if (magnitude >= 100) out.put(static_cast<char>('0' + magnitude / 100));
    out.put(static_cast<char>('0' + magnitude / 10 % 10));
    out.put(static_cast<char>('0' + magnitude % 10));
}

void writeFixed(const Digits& d, int significant, Text& out) {
    if (d.exponent < 0) {
        out.put('0');
        out.put('.');
        for (int k = 0; k < -d.exponent - 1; ++k) out.put('0');
        out.put(d.digit, significant);
        return;
    }
    const int whole = d.exponent + 1;
    out.put(d.digit, whole < significant ? whole : significant);
    for (int k = significant; k < whole; ++k) out.put('0');
    if (significant > whole) {
        out.put('.');
        out.put(d.digit + whole, significant - whole);
    }
}

// %.15G of the digits of a positive value; whether it took the exponent form.
bool writeGeneral(const Digits& d, Text& out) {
    int significant = kDigits;
    while (significant > 1 && d.digit[significant - 1] == '0') --significant;
    const bool exponentForm = d.exponent < -4 || d.exponent >= kDigits;
    if (exponentForm)
        writeExponentForm(d, significant, out);
    else
        writeFixed(d, significant, out);
    return exponentForm;
}

// The runtime's text of a number in fixed notation ("-" first when negative) laid out with
// the settings' symbols.
BStr withSymbols(const Text& digits, bool negative, const NumberSymbols& symbols) {
    BStr out;
    out.reserve(digits.size + symbols.negative.size() + symbols.decimal.size());
    if (negative) out.append(symbols.negative);
    for (size_t k = negative ? 1 : 0; k < digits.size; ++k) {
        if (digits.chars[k] == u'.')
            out.append(symbols.decimal);
        else
            out.push_back(digits.chars[k]);
    }
    return out;
}

}  // namespace

BStr doubleToTextPortable(double value, const NumberSymbols& symbols) {
    if (std::isnan(value)) return ascii("-1.#IND");
    if (std::isinf(value)) return ascii(value < 0 ? "-1.#INF" : "1.#INF");
    if (value == 0) return ascii("0");  // -0 has no sign of its own

    const bool negative = value < 0;
    Text digits;
    if (negative) digits.put('-');
    const bool exponentForm = writeGeneral(roundedDigits(negative ? -value : value), digits);
    // With "." the runtime's text is the answer; with another separator only a number in fixed
    // notation is laid out again, with the separator and the negative sign of the settings.
    if (exponentForm || symbols.decimal == u".") return BStr(digits.chars, digits.size);
    return withSymbols(digits, negative, symbols);
}

BStr doubleToTextPortable(double value, char16_t decimalSeparator) {
    NumberSymbols symbols;
    symbols.decimal = BStr(1, decimalSeparator);
    return doubleToTextPortable(value, symbols);
}

}  // namespace vantry
