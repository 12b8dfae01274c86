// Random page roads of several DBInterface objects on the simulated host, checked after
// every step against what the simulator knows: which tag each handle of each node belongs
// to, each tag's value, and which object holds each node. The simulator's own controls fail
// random calls meanwhile. A road is fixed by its seed, so a failing one can be run again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vantry::roads {

struct RoadOptions {
    uint32_t seed = 1;
    int steps = 250;
    int objects = 3;
    // Only what a script sees: answers, writes and nodes, not the page's counts and
    // handles against the host's (which find a fault earlier, but one step from its cause).
    bool answersOnly = false;
    bool showPages = false;  // each object's page table after every step, in the road
};

struct RoadOutcome {
    bool sound = true;
    std::string fault;              // what the check found, at which step
    std::vector<std::string> road;  // every step taken, with its result
};

RoadOutcome runRoad(const RoadOptions& options);

}  // namespace vantry::roads
