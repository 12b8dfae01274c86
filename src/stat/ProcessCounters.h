// The live counters of the processes that publish them, read through their named sections.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hostlink/LiveCounters.h"

namespace vantry::stat {

struct ProcessCounters {
    uint32_t pid = 0;
    std::wstring program;
    // A copy of the counters as they were read (each field read once).
    uint32_t bits = 0;
    int32_t objects = 0, nodes = 0;
    int32_t pagesInUse = 0, pagesReady = 0, pagesClosed = 0, pagesLost = 0;
    bool traceOn = false;
    uint64_t hostCalls = 0, linkFailures = 0, overruns = 0, bridgeFailures = 0, otherFaults = 0;
    uint64_t callTimes[LiveCounters::kTimeBuckets] = {};
    uint32_t bridgePid = 0;  // its host bridge, a child VantryBridge.exe; 0: none
    uint64_t bridgeUpSeconds = 0;
};

// Every process whose section can be opened, in the order of their ids.
std::vector<ProcessCounters> readAllProcesses();

// One block per process, as VantryStat prints it.
std::wstring describe(const ProcessCounters& process);

}  // namespace vantry::stat
