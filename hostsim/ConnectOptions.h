// The plant settings that a connect string chooses: key=value pairs separated by ';'.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace hostsim {

struct ConnectOptions {
    std::string plant = "demo";
    int loops = 40;
    uint32_t seed = 1;
    int scanMs = 1000;
    int descLength = 0;  // 0: descriptions as they are; else every DESC text this long

    // The same text for equal settings: connections with equal keys share one plant.
    std::string key() const;
};

struct ParsedConnect {
    bool ok = false;
    ConnectOptions options;
    std::string error;  // what was wrong, short enough for the 140-character message
};

ParsedConnect parseConnectString(std::string_view text);

}  // namespace hostsim
