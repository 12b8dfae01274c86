// Model-checked page roads against the simulated host. VANTRY_ROADS roads are run (the build
// sets a bounded count for the test run; `./run roads N` runs more), from seed
// VANTRY_ROAD_SEED on, VANTRY_ROAD_STEPS steps each. A failing road is printed with its seed;
// VANTRY_ROAD_PAGES=1 adds the page tables after every step, VANTRY_ROAD_ANSWERS_ONLY=1 checks
// only what a script sees.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "PageRoad.h"

namespace vantry::roads {
namespace {

long fromEnvironment(const char* name, long fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::strtol(text, nullptr, 10) : fallback;
}

TEST(PageRoads, EveryAnswerAgreesWithTheSimulatedHost) {
    const long roads = fromEnvironment("VANTRY_ROADS", 40);
    const long firstSeed = fromEnvironment("VANTRY_ROAD_SEED", 1);
    RoadOptions options;
    options.steps = static_cast<int>(fromEnvironment("VANTRY_ROAD_STEPS", options.steps));
    options.answersOnly = fromEnvironment("VANTRY_ROAD_ANSWERS_ONLY", 0) != 0;
    options.showPages = fromEnvironment("VANTRY_ROAD_PAGES", 0) != 0;
    for (long i = 0; i < roads; ++i) {
        options.seed = static_cast<uint32_t>(firstSeed + i);
        RoadOutcome outcome = runRoad(options);
        if (outcome.sound) continue;
        std::string road;
        for (const std::string& step : outcome.road) road += "  " + step + "\n";
        ADD_FAILURE() << "road " << options.seed << ", " << outcome.fault << "\n"
                      << road << "again: VANTRY_ROAD_SEED=" << options.seed << " VANTRY_ROADS=1";
        return;
    }
    std::printf("%ld roads of %d steps from seed %ld: every answer agreed with the host\n", roads,
                options.steps, firstSeed);
}

}  // namespace
}  // namespace vantry::roads
