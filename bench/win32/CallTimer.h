// Best-of timing of calls repeated many times, in nanoseconds per call. The calls are
// template arguments, inlined into their timed loops, so that nothing but the call is
// measured; several calls are timed in alternating rounds, so that a change in the machine's
// pace meets them all and a busy moment does not decide their ratio.
#pragma once

#include <windows.h>

#include <algorithm>
#include <array>
#include <limits>

namespace vantry::bench {

inline double nowNs() {
    static const double nsPerTick = [] {
        LARGE_INTEGER frequency;
        ::QueryPerformanceFrequency(&frequency);
        return 1e9 / static_cast<double>(frequency.QuadPart);
    }();
    LARGE_INTEGER counter;
    ::QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) * nsPerTick;
}

template <typename Call>
double nsForCalls(Call& call, long count) {
    const double start = nowNs();
    for (long i = 0; i < count; ++i) call();
    return nowNs() - start;
}

// Calls per round so that a round of `call` lasts at least `roundMs`.
template <typename Call>
long callsPerRound(Call& call, double roundMs) {
    long count = 16;
    while (nsForCalls(call, count) < roundMs * 1e6 && count < (1L << 28)) count *= 2;
    return count;
}

// The fastest round's time per call of each of `calls`, their rounds alternating.
template <typename... Calls>
std::array<double, sizeof...(Calls)> bestNsPerCall(int rounds, double roundMs, Calls&... calls) {
    const std::array<long, sizeof...(Calls)> counts{callsPerRound(calls, roundMs)...};
    std::array<double, sizeof...(Calls)> best;
    best.fill(std::numeric_limits<double>::max());
    for (int r = 0; r < rounds; ++r) {
        size_t i = 0;
        ((best[i] = std::min(best[i], nsForCalls(calls, counts[i]) / static_cast<double>(counts[i])), ++i), ...);
    }
    return best;
}

}  // namespace vantry::bench
