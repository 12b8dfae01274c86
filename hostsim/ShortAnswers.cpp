/*
 * Keeps one countdown and value limit per entry name in a process-wide map, under one mutex.
 */
#include "ShortAnswers.h"

namespace hostsim {

ShortAnswers& ShortAnswers::instance() {
    static ShortAnswers answers;
    return answers;
}

void ShortAnswers::arm(std::string entry, long passes, int16_t values) {
    std::lock_guard<std::mutex> lock(mutex_);
    armed_[std::move(entry)] = Armed{passes, values};
}

std::optional<int16_t> ShortAnswers::take(std::string_view entry) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto armed = armed_.find(entry);
    if (armed == armed_.end()) return std::nullopt;
    // With passes 2, the first two calls count down and get nothing; the third gets the limit and
    // disarms the entry.
    if (armed->second.passes > 0) {
        --armed->second.passes;
        return std::nullopt;
    }
    int16_t values = armed->second.values;
    armed_.erase(armed);
    return values;
}

void ShortAnswers::reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    armed_.clear();
}

}  // namespace hostsim
