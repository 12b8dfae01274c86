/*
 * Finds the lowest time per call, in nanoseconds: a round is first made long enough, then the
 * fastest of several equal rounds counts.
 */
#include "CallTimer.h"

#include <windows.h>

#include <algorithm>
#include <limits>

namespace vantry::bench {
namespace {

double nowNs() {
    static const double nsPerTick = [] {
        LARGE_INTEGER frequency;
        ::QueryPerformanceFrequency(&frequency);
        return 1e9 / static_cast<double>(frequency.QuadPart);
    }();
    LARGE_INTEGER counter;
    ::QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) * nsPerTick;
}

double timeCalls(const std::function<void()>& call, long count) {
    const double start = nowNs();
    for (long i = 0; i < count; ++i) call();
    return nowNs() - start;
}

}  // namespace

double bestNsPerCall(const std::function<void()>& call, int rounds, double roundMs) {
    // Doubling stops once a round lasts roundMs or reaches 2^28 calls. At 1000 ns a call and 60
    // ms, 32,768 calls are too few and 65,536 are used.
    long count = 16;
    while (timeCalls(call, count) < roundMs * 1e6 && count < (1L << 28)) count *= 2;
    double best = std::numeric_limits<double>::max();
    for (int r = 0; r < rounds; ++r) best = std::min(best, timeCalls(call, count) / static_cast<double>(count));
    return best;
}

}  // namespace vantry::bench
