/*
 * Turns a run of bytes into conversion steps and checks rules that must hold between their
 * results. Each step starts with a byte whose remainder by 3 picks the check, and the check draws
 * its operands from the same reader, so the length of one step decides where the next begins.
 * Operands past the end read as zero, so an input may stop anywhere. A broken rule names itself on
 * stderr and aborts the process.
 */
#include "fuzz/ConversionDriver.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "automation/TextConversion.h"
#include "automation/Variant.h"
#include "fuzz/FuzzInput.h"

namespace vantry::fuzz {
namespace {

// Aborts instead of throwing, so the catch in variantText cannot take a broken rule for a refused
// conversion.
[[noreturn]] void broken(const char* rule) {
    std::fprintf(stderr, "conversion rule broken: %s\n", rule);
    std::abort();
}

void check(bool holds, const char* rule) {
    if (!holds) broken(rule);
}

// Copies the bytes rather than casting a pointer, so T needs no alignment in the input but must be
// trivially copyable. With fewer bytes left than T holds, the missing ones are zero.
template <typename T>
T raw(FuzzInput& in) {
    std::string bytes = in.bytes(sizeof(T));
    bytes.resize(sizeof(T), '\0');
    T value;
    std::memcpy(&value, bytes.data(), sizeof(T));
    return value;
}

BStr text(FuzzInput& in) {
    size_t length = in.byte() % 48;
    BStr out;
    for (size_t i = 0; i < length && !in.empty(); ++i) out.push_back(raw<char16_t>(in));
    return out;
}

// A date near the places where its text changes: midnight, a half second, the calendar's ends.
double edgeDate(FuzzInput& in) {
    static const double kEdges[] = {0, 1, -1, -657434, -657435, 2958465, 2958466, 46013};
    double day = kEdges[in.byte() % (sizeof kEdges / sizeof kEdges[0])] + in.int16();
    double fraction = (in.int16() & 0x7fff) / 32768.0 + (in.byte() % 2 ? 0.5 / 86400 : 0);
    // The fraction is the time of day and counts away from zero, also before day 0: day -1 with
    // 0.25 becomes -1.25, six in the morning of that day.
    double value = day < 0 ? day - fraction : day + fraction;
    for (int steps = static_cast<int8_t>(in.byte()); steps != 0; steps += steps > 0 ? -1 : 1)
        value = std::nextafter(value, steps > 0 ? HUGE_VAL : -HUGE_VAL);
    return value;
}

Variant variant(FuzzInput& in) {
    switch (in.byte() % 12) {
        case 0: return Variant();
        case 1: return Variant::null();
        case 2: return Variant(raw<int16_t>(in));
        case 3: return Variant(raw<int32_t>(in));
        case 4: return Variant::r4(raw<float>(in));
        case 5: return Variant(raw<double>(in));
        case 6: return Variant::currency(raw<int64_t>(in));
        case 7: return Variant::date(raw<double>(in));
        case 8: return Variant::date(edgeDate(in));
        case 9: return Variant(text(in));
        case 10: return Variant::error(raw<int32_t>(in));
        default: return Variant(in.byte() % 2 == 0);
    }
}

// The text of a variant, or none; only a variant without text may be refused.
void variantText(FuzzInput& in) {
    Variant value = variant(in);
    try {
        BStr text = value.toText();
        // Getting here means toText did not throw. Together with the checks in the catch this
        // makes the rule two-sided: a date converts exactly when dateHasText accepts it.
        check(value.type() != VarType::Null && value.type() != VarType::Error, "null and error have no text");
        if (value.type() == VarType::Date) {
            check(dateHasText(value.asR8()), "a date outside the calendar has no text");
            check(!text.empty(), "a date in the calendar has a text");
        }
        if (value.type() == VarType::String) check(text == value.asString(), "a string is its own text");
    } catch (const AutomationError& e) {
        check(e.code() == hresult::TypeMismatch, "a refused conversion is a type mismatch");
        check(value.type() == VarType::Null || value.type() == VarType::Error ||
                  (value.type() == VarType::Date && !dateHasText(value.asR8())),
              "only a value without text is refused");
    }
}

// One byte per character to the code page; each byte comes back as the character it stands for.
void codePageText(FuzzInput& in) {
    BStr wide = text(in);
    std::string bytes = toCodePage(wide);
    check(bytes.size() == wide.size(), "one byte per character");
    BStr back = fromCodePage(bytes.data(), bytes.size());
    check(back.size() == bytes.size(), "one character per byte");
    // Compared as bytes, since wide may have lost characters to '?' on the first trip; the second
    // must lose none.
    check(toCodePage(back) == bytes, "the code page's characters come back as their bytes");
    for (size_t i = 0; i < wide.size(); ++i)
        check(back[i] == wide[i] || bytes[i] == '?', "a character the code page lacks becomes '?'");
}

void doubleText(FuzzInput& in) {
    double value = raw<double>(in);
    check(!doubleToText(value).empty(), "every double has a text");
}

}  // namespace

// Ends for any input, because each step uses up at least its own first byte.
void runConversions(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    while (!in.empty()) {
        switch (in.byte() % 3) {
            case 0: variantText(in); break;
            case 1: codePageText(in); break;
            default: doubleText(in); break;
        }
    }
}

}  // namespace vantry::fuzz
