// A crowd of single-threaded apartments in one process, as a web server's pool after a
// recycle: every thread makes its first objects by ProgID at the same moment, uses a page
// through IDispatch, and all of them release their objects and end together; then the next
// round, in the same process.
#pragma once

#include <string>

namespace vantry::crowd {

struct CrowdPlan {
    int threads = 0;      // at once, in every round
    int hostThreads = 0;  // of them, those that use a page at the host (the others use members
                          // that need none)
};

// Runs one round and adds what failed, one line for each, to `report`; true when every
// creation and every page succeeded.
bool runRound(const CrowdPlan& plan, int number, std::wstring& report);

}  // namespace vantry::crowd
