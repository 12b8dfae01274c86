// The services that the core needs from outside, and the platform's bindings of them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "automation/AutomationError.h"
#include "automation/BStr.h"
#include "automation/TextConversion.h"
#include "automation/Variant.h"
#include "hostlink/HostCallTrace.h"
#include "hostlink/HostLink.h"
#include "hostlink/LiveCounters.h"
#include "platform/TableBlocks.h"

namespace vantry {

struct Timer {  // one timer object of the idle timer
    virtual ~Timer() = default;
    virtual void SetInterval(int32_t milliseconds) = 0;
    virtual void SetEnabled(bool on) = 0;
};

struct TimerFactory {  // onTick runs on the creating thread
    virtual ~TimerFactory() = default;
    virtual std::unique_ptr<Timer> Create(
        std::function<void()> onTick) = 0;  // throws AutomationError
};

struct EventPump {  // runs the thread's pending events
    virtual ~EventPump() = default;
    virtual void PumpPending() = 0;
};

// For tests and hosts that drive time: ticks only when told.
class ManualTimerFactory : public TimerFactory {
public:
    ManualTimerFactory();
    ~ManualTimerFactory() override;
    std::unique_ptr<Timer> Create(std::function<void()> onTick) override;
    void tick();  // Tick on every live, enabled timer, now

    struct State;  // the live timers, shared with the timers themselves

private:
    std::shared_ptr<State> state_;
};

struct RegistryApi {             // the narrow registry functions; text in the code page
    using Key = std::uintptr_t;  // predefined roots as on Windows (HKLM 0x80000002)
    virtual ~RegistryApi() = default;
    virtual int32_t RegOpenKeyExA(Key root, const std::string& subKey, uint32_t options,
                                  uint32_t samDesired, Key* result) = 0;
    virtual int32_t RegQueryValueExA(Key key, const std::string& valueName, uint32_t* type,
                                     uint8_t* data,
                                     uint32_t* dataSize) = 0;  // data null: size query
    virtual int32_t RegCloseKey(Key key) = 0;
};

struct MetabaseObject {
    virtual ~MetabaseObject() = default;
    virtual Variant Get(const BStr& property) = 0;  // throws AutomationError
};
struct Metabase {  // releasing the shared_ptr releases the object
    virtual ~Metabase() = default;
    virtual std::shared_ptr<MetabaseObject> Bind(
        const BStr& adsiPath) = 0;  // throws AutomationError
};

struct ThreadSecurity {
    using Token = std::uintptr_t;  // 0: the thread has no impersonation token
    virtual ~ThreadSecurity() = default;
    virtual Token SaveImpersonation() = 0;  // the caller's token (owned by the caller), or 0
    virtual void RevertToSelf() = 0;
    virtual void RestoreImpersonation(Token token) = 0;  // puts it back and releases it; 0: none
};

struct ServiceList {
    virtual ~ServiceList() = default;
    virtual HResult Count(int32_t* count) = 0;
    virtual HResult ItemName(int32_t position, int16_t* flag, BStr* name) = 0;
};
struct Service {
    virtual ~Service() = default;
    virtual HResult GetProperty(const BStr& name, Variant* value) = 0;
};
struct DirectoryClient {
    virtual ~DirectoryClient() = default;
    virtual HResult SetServer(const BStr& server) = 0;
    virtual HResult GetServiceList(const BStr& serviceType, std::shared_ptr<ServiceList>* list) = 0;
    virtual HResult GetService(const BStr& serviceType, const BStr& entryName,
                               std::shared_ptr<Service>* service) = 0;
};
struct DirectoryClientFactory {
    virtual ~DirectoryClientFactory() = default;
    virtual std::shared_ptr<DirectoryClient>
    Create() = 0;  // null when the client cannot be created
};

struct Platform {
    std::shared_ptr<HostLink> host;            // the host library's entry points
    std::shared_ptr<TimerFactory> timers;      // the idle timer's timer objects
    std::shared_ptr<EventPump> events;         // "let the thread's pending events run"
    std::shared_ptr<RegistryApi> registry;     // RegOpenKeyExA / RegQueryValueExA / RegCloseKey
    std::shared_ptr<Metabase> metabase;        // bind by ADSI path, read a property by name
    std::shared_ptr<ThreadSecurity> security;  // save impersonation, RevertToSelf, put it back
    std::shared_ptr<DirectoryClientFactory> directory;  // creates the directory client (may fail)
    std::shared_ptr<TableBlocks> tables;   // where the large tables come from; null: the allocator
    std::shared_ptr<HostCallTrace> trace;  // the administrator's trace of host calls; null: none
    std::shared_ptr<LiveCounters> counters;  // the process's live counters; null: none
};

Platform defaultPlatform();  // POSIX layers on Linux, Win32 bindings on Windows

// The process's live counters: on Windows in a named section that VantryStat reads (its own
// user and administrators only); on Linux in the process's memory.
std::shared_ptr<LiveCounters> processLiveCounters();

// The timers and event pump of this platform's thread event loop.
std::shared_ptr<TimerFactory> threadTimerFactory();
std::shared_ptr<EventPump> threadEventPump();

// Linux: runs the ticks of this thread's timers that are due; a host program calls it from
// its loop. Windows: dispatches the thread's pending messages.
void pumpEvents();

}  // namespace vantry
