// The simulated clock: milliseconds that advance with real time unless frozen, and that
// tests can step. Not thread-safe on its own: the host's lock guards it.
#pragma once

#include <chrono>
#include <cstdint>

namespace hostsim {

class SimClock {
public:
    SimClock() { reset(); }

    int64_t nowMs() const;
    void freeze(bool frozen);
    void step(int64_t milliseconds);
    void reset();  // running, from 0

private:
    using Real = std::chrono::steady_clock;
    Real::time_point anchorReal_;
    int64_t anchorMs_ = 0;
    bool frozen_ = false;
};

}  // namespace hostsim
