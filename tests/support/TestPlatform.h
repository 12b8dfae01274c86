// A platform for tests: the scripted host, a manual timer and a counting event pump.
#pragma once

#include <memory>

#include "core/DBInterface.h"
#include "core/PageTable.h"
#include "platform/Platform.h"
#include "support/ScriptedHost.h"

namespace vantry {

// Read access to a DBInterface's page table, for tests only.
struct DBInterfaceProbe {
    static const PageTable& pages(const DBInterface& db) { return *db.pages_; }
    static PageTable& mutablePages(DBInterface& db) { return *db.pages_; }
};

namespace testing {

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
