/*
 * Turns a connect string into plant settings and settings back into a comparable key.
 * parseConnectString cuts the text into pairs and passes each to apply, which checks the value and
 * stores it over the default. The first bad pair ends the parse with its error.
 */
#include "ConnectOptions.h"

#include <set>

#include "Text.h"

namespace hostsim {

// Built from the parsed values, so an empty string and "LOOPS=40" both give
// "plant=demo;loops=40;seed=1;scan=1000;desc=0". A new setting that shapes the plant must be added
// here, or connections that differ in it would share one.
std::string ConnectOptions::key() const {
    return "plant=" + plant + ";loops=" + std::to_string(loops) + ";seed=" + std::to_string(seed) +
           ";scan=" + std::to_string(scanMs) + ";desc=" + std::to_string(descLength);
}

namespace {

// Whole numbers in [low, high], or an explanation.
bool readRange(std::string_view key, std::string_view value, int64_t low, int64_t high,
               int64_t& out, std::string& error) {
    // The check is made in 64 bits, so the callers' casts to int or uint32_t can't lose anything;
    // out is left alone on failure.
    auto number = parseInteger(value);
    if (!number || *number < low || *number > high) {
        error = "Bad value '" + clip(value, 20) + "' for " + std::string(key) + ": expected " +
                std::to_string(low) + " to " + std::to_string(high);
        return false;
    }
    out = *number;
    return true;
}

// `key` is upper case; `written` is the key as the caller wrote it, for messages.
bool apply(std::string_view key, std::string_view written, std::string_view value,
           ConnectOptions& options, std::string& error) {
    int64_t number = 0;
    if (key == "PLANT") {
        if (!equalsNoCase(value, "demo")) {
            error = "Unknown plant '" + clip(value, 30) + "': the simulated host has plant=demo";
            return false;
        }
        options.plant = "demo";
        return true;
    }
    if (key == "LOOPS") {
        if (!readRange("loops", value, 1, 999, number, error)) return false;
        options.loops = static_cast<int>(number);
        return true;
    }
    if (key == "SEED") {
        if (!readRange("seed", value, 0, 4294967295LL, number, error)) return false;
        options.seed = static_cast<uint32_t>(number);
        return true;
    }
    if (key == "SCAN") {
        if (!readRange("scan", value, 100, 60000, number, error)) return false;
        options.scanMs = static_cast<int>(number);
        return true;
    }
    if (key == "DESC") {
        // 0 can't be written out; descriptions stay as they are only when the option is left off.
        if (!readRange("desc", value, 1, 600, number, error)) return false;
        options.descLength = static_cast<int>(number);
        return true;
    }
    error = "Unknown connect option '" + clip(written, 30) + "' (known: plant, loops, seed, scan, desc)";
    return false;
}

}  // namespace

// On an error, options may already hold the pairs before the bad one, so ok has to be checked
// before they are used.
ParsedConnect parseConnectString(std::string_view text) {
    ParsedConnect result;
    std::set<std::string> seen;
    while (!text.empty()) {
        size_t end = text.find(';');
        std::string_view pair = trim(text.substr(0, end));
        // Without the npos test, end + 1 would wrap to 0 and the last pair would be parsed again.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (pair.empty()) continue;  // "a=1;;b=2" and a trailing ';' are harmless
        size_t equals = pair.find('=');
        if (equals == std::string_view::npos) {
            result.error = "Connect option '" + clip(pair, 30) + "' has no value (use key=value)";
            return result;
        }
        std::string_view written = trim(pair.substr(0, equals));
        // Upper case makes "Loops=5;LOOPS=6" count as the same key given twice.
        std::string key = upper(written);
        std::string_view value = trim(pair.substr(equals + 1));
        if (!seen.insert(key).second) {
            result.error = "Connect option '" + clip(written, 30) + "' is given twice";
            return result;
        }
        if (!apply(key, written, value, result.options, result.error)) return result;
    }
    result.ok = true;
    return result;
}

}  // namespace hostsim
