/*
 * Derives simulated time from a pair of anchors, one simulated and one real.
 */
#include "SimClock.h"

namespace hostsim {

int64_t SimClock::nowMs() const {
    if (frozen_) return anchorMs_;
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Real::now() - anchorReal_);
    return anchorMs_ + elapsed.count();
}

void SimClock::freeze(bool frozen) {
    if (frozen == frozen_) return;
    // Must come before anchorReal_ moves, or the time run since the old anchor would be lost.
    anchorMs_ = nowMs();
    anchorReal_ = Real::now();
    frozen_ = frozen;
}

void SimClock::step(int64_t milliseconds) {
    if (milliseconds > 0) anchorMs_ += milliseconds;
}

void SimClock::reset() {
    anchorReal_ = Real::now();
    anchorMs_ = 0;
    frozen_ = false;
}

}  // namespace hostsim
