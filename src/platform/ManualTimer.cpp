/*
 * Runs timer callbacks only when tick is called, on the calling thread. Each timer shares an entry
 * with the factory's list: the timer sets its flags, and tick reads them. There is no lock, so
 * timers and factory belong on one thread.
 */
#include <algorithm>

#include "platform/Platform.h"

namespace vantry {

struct ManualTimerFactory::State {
    struct Entry {
        std::function<void()> onTick;
        bool enabled = false;
        bool alive = true;
    };
    std::vector<std::shared_ptr<Entry>> timers;
};

namespace {

class ManualTimer : public Timer {
public:
    explicit ManualTimer(std::shared_ptr<ManualTimerFactory::State::Entry> entry)
        : entry_(std::move(entry)) {}
    // Only marks the entry; the next tick removes it from the list, so a callback may release
    // timers while tick is walking.
    ~ManualTimer() override { entry_->alive = false; }
    void SetInterval(int32_t) override {}
    void SetEnabled(bool on) override { entry_->enabled = on; }

private:
    std::shared_ptr<ManualTimerFactory::State::Entry> entry_;
};

}  // namespace

ManualTimerFactory::ManualTimerFactory() : state_(std::make_shared<State>()) {}
ManualTimerFactory::~ManualTimerFactory() = default;

std::unique_ptr<Timer> ManualTimerFactory::Create(std::function<void()> onTick) {
    auto entry = std::make_shared<State::Entry>();
    entry->onTick = std::move(onTick);
    state_->timers.push_back(entry);
    return std::make_unique<ManualTimer>(entry);
}

void ManualTimerFactory::tick() {
    auto& timers = state_->timers;
    timers.erase(std::remove_if(timers.begin(), timers.end(), [](auto& t) { return !t->alive; }),
                 timers.end());
    // A tick may release timers (or create new ones): walk a snapshot, skip the released.
    auto snapshot = timers;
    // Flags are read just before each call, so an earlier callback can still disable a later
    // timer.
    for (auto& t : snapshot)
        if (t->alive && t->enabled) t->onTick();
}

}  // namespace vantry
