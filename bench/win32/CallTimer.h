// Best-of timing of a call repeated many times, in nanoseconds per call.
#pragma once

#include <functional>

namespace vantry::bench {

// Runs `call` in rounds long enough for the clock (at least `roundMs` each), and gives the
// fastest round's time per call: the figure least disturbed by other work on the machine.
double bestNsPerCall(const std::function<void()>& call, int rounds = 5, double roundMs = 60.0);

}  // namespace vantry::bench
