/*
 * Converts text and numbers without the process locale: case folding covers a to z only, and
 * numbers go through from_chars and to_chars. The parsers give a value only when the whole text is
 * used up. roundTo formats and parses back, so its result matches the shown digits.
 */
#include "Text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace hostsim {

namespace {
char upperChar(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0'; }
}  // namespace

std::string upper(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = upperChar(c);
    return result;
}

// Returns a view into the caller's characters, which must outlive it.
std::string_view trim(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char x, char y) { return upperChar(x) == upperChar(y); });
}

std::optional<int64_t> parseInteger(std::string_view text) {
    int64_t value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, error] = std::from_chars(text.data(), end, value);
    // Blanks are not skipped: "12 " stops before the end and gives nothing, as does a value beyond
    // 64 bits.
    if (error != std::errc() || ptr != end || text.empty()) return std::nullopt;
    return value;
}

std::optional<double> parseNumber(std::string_view text) {
    // from_chars accepts a minus sign but no plus, so one plus is dropped first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() == '+') return std::nullopt;
    double value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, error] = std::from_chars(text.data(), end, value, std::chars_format::general);
    // from_chars also reads "inf" and "nan"; isfinite turns them away.
    if (error != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::string formatFixed(double value, int decimals) {
    char digits[64];
    // Rounds halves away from zero: 2.5 with no decimals becomes 3, where to_chars alone would
    // give 2.
    double rounded = std::round(value * std::pow(10.0, decimals)) / std::pow(10.0, decimals);
    if (rounded == 0) rounded = 0;  // no "-0.0"
    auto [ptr, error] =
        std::to_chars(digits, digits + sizeof digits, rounded, std::chars_format::fixed, decimals);
    if (error != std::errc()) return "0";
    return std::string(digits, ptr);
}

double roundTo(double value, int decimals) {
    return parseNumber(formatFixed(value, decimals)).value_or(0.0);
}

std::string clip(std::string_view text, size_t limit) {
    if (text.size() <= limit) return std::string(text);
    // The dots count towards the limit: "Temperature" clipped to 8 gives "Tempe...".
    return std::string(text.substr(0, limit > 3 ? limit - 3 : 0)) + "...";
}

void putText(char* buffer, size_t capacity, std::string_view text, int16_t* length) {
    // The last bound keeps the count within the int16_t length.
    size_t count = std::min({text.size(), capacity, size_t(32767)});
    std::copy_n(text.data(), count, buffer);
    *length = static_cast<int16_t>(count);
}

}  // namespace hostsim
