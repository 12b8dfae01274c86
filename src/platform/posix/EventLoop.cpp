// The Linux thread event loop: timers belong to the thread that created them and tick only
// when that thread calls pumpEvents().
#include <algorithm>
#include <chrono>

#include "platform/Platform.h"

namespace vantry {
namespace {

using Clock = std::chrono::steady_clock;

struct LoopTimer {
    std::function<void()> onTick;
    std::chrono::milliseconds interval{0};
    Clock::time_point due{};
    bool enabled = false;
    bool alive = true;
};

struct ThreadLoop {
    std::vector<std::shared_ptr<LoopTimer>> timers;
};

ThreadLoop& thisThreadLoop() {
    thread_local ThreadLoop loop;
    return loop;
}

void forgetReleased(std::vector<std::shared_ptr<LoopTimer>>& timers) {
    timers.erase(std::remove_if(timers.begin(), timers.end(), [](auto& t) { return !t->alive; }),
                 timers.end());
}

class PosixTimer : public Timer {
public:
    explicit PosixTimer(std::shared_ptr<LoopTimer> timer) : timer_(std::move(timer)) {}
    ~PosixTimer() override { timer_->alive = false; }

    void SetInterval(int32_t milliseconds) override {
        timer_->interval = std::chrono::milliseconds(milliseconds > 0 ? milliseconds : 0);
        timer_->due = Clock::now() + timer_->interval;
    }
    void SetEnabled(bool on) override {
        if (on && !timer_->enabled) timer_->due = Clock::now() + timer_->interval;
        timer_->enabled = on;
    }

private:
    std::shared_ptr<LoopTimer> timer_;
};

class PosixTimerFactory : public TimerFactory {
public:
    std::unique_ptr<Timer> Create(std::function<void()> onTick) override {
        auto timer = std::make_shared<LoopTimer>();
        timer->onTick = std::move(onTick);
        // A thread that makes objects one after another and never pumps keeps no released ones.
        auto& timers = thisThreadLoop().timers;
        forgetReleased(timers);
        timers.push_back(timer);
        return std::make_unique<PosixTimer>(timer);
    }
};

class PosixEventPump : public EventPump {
public:
    void PumpPending() override { pumpEvents(); }
};

}  // namespace

void pumpEvents() {
    auto& timers = thisThreadLoop().timers;
    forgetReleased(timers);
    auto now = Clock::now();
    auto snapshot = timers;  // a tick may create or release timers
    for (auto& t : snapshot) {
        if (!t->alive || !t->enabled || t->interval.count() == 0 || now < t->due) continue;
        // One tick per pump however late we are, as a message-based timer coalesces.
        t->due = now + t->interval;
        t->onTick();
    }
}

std::shared_ptr<TimerFactory> threadTimerFactory() { return std::make_shared<PosixTimerFactory>(); }
std::shared_ptr<EventPump> threadEventPump() { return std::make_shared<PosixEventPump>(); }

}  // namespace vantry
