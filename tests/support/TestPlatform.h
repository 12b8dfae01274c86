// A platform for tests: the scripted host, a manual timer and a counting event pump.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/DBInterface.h"
#include "core/PageTable.h"
#include "platform/Platform.h"
#include "support/ScriptedHost.h"

namespace vantry {

// Access to a DBInterface's page table, for tests only: a test reads it, and sets a page up
// through the page types' own members.
struct DBInterfaceProbe {
    static const PageTable& pages(const DBInterface& db) { return *db.pages_; }
    static PageTable& mutablePages(DBInterface& db) { return *db.pages_; }
};

namespace testing {

// Registers `count` more tags on the page (named T1, T2, ... by position, use 1) and counts
// every tag of it as created, as a first read does, without host calls.
inline void holdCreatedTags(Page& page, int16_t count) {
    for (int16_t i = 0; i < count; ++i) {
        const std::string name = "T" + std::to_string(page.tags.count() + 1);
        page.tags.add(name.data(), name.size(), 1, 0);
    }
    page.tags.markCreated(page.tags.count());
}

// Sets the page's idle count as that many ticks of the idle timer would.
inline void setIdleTicks(Page& page, int16_t ticks) {
    page.link.resetIdle();
    for (int16_t i = 0; i < ticks; ++i) page.link.idleTick();
}

// Sets the page's detail level as a page handed out afresh and then a registration would.
inline void setDetail(Page& page, int16_t detail) {
    page.link.resetDetail();
    page.link.requestDetail(detail);
}

// Puts the handles into the page's update queue as a poll of the library would deliver them.
inline void queueUpdates(Page& page, const std::vector<int16_t>& handles) {
    int16_t claimed = 0;
    page.updates.receive(
        [&](int16_t* count, int16_t* list) {
            std::copy(handles.begin(), handles.end(), list);
            *count = static_cast<int16_t>(handles.size());
            return int16_t(0);
        },
        claimed);
}

class CountingPump : public EventPump {
public:
    void PumpPending() override {
        ++pumps;
        if (onPump) onPump();
    }
    int pumps = 0;
    std::function<void()> onPump;
};

struct TestPlatform {
    std::shared_ptr<ScriptedHost> host = std::make_shared<ScriptedHost>();
    std::shared_ptr<ManualTimerFactory> timers = std::make_shared<ManualTimerFactory>();
    std::shared_ptr<CountingPump> events = std::make_shared<CountingPump>();

    Platform platform() const {
        Platform p;
        p.host = host;
        p.timers = timers;
        p.events = events;
        return p;
    }
};

}  // namespace testing
}  // namespace vantry
