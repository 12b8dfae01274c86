// The faults a page cannot fix itself, reported to the administrator (on Windows: an event in
// the Application log), at most one of each kind per minute per process.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "automation/AutomationError.h"

namespace vantry {

enum class FaultKind : uint8_t {
    HostLibraryMissing,   // 53: the host library not found or not loadable
    EntryPointMissing,    // 453: an entry point missing from it
    BufferOverrun,        // 49: it wrote past a buffer; the object refuses host calls
    BridgeLost,           // 462: the host bridge ended or hung
    OutOfMemory,          // 7
    TypeLibraryMismatch,  // the type library does not match the module, or cannot be read
    RegistrationFailed,   // DllRegisterServer failed
};
constexpr size_t kFaultKinds = 7;

// The kind of a fault that reaches a page with `code`; none for the answers a page handles
// itself (and for faults of its own making, such as a bad argument).
std::optional<FaultKind> faultKindOf(HResult code);

struct FaultEvent {
    FaultKind kind;
    std::u16string member;  // the automation member (or entry point of the module) that failed
    std::u16string text;    // what the page saw
};

// Where fault events go: the platform's log.
struct FaultLog {
    virtual ~FaultLog() = default;
    // `heldBack`: the faults of this kind left unreported since the last event of the kind.
    virtual void write(const FaultEvent& event, uint32_t heldBack) noexcept = 0;
};

// One event per kind per minute: each event says how many of its kind were held back before it.
class FaultThrottle {
public:
    using Clock = std::function<int64_t()>;  // milliseconds, never going back
    static constexpr int64_t kIntervalMs = 60'000;

    explicit FaultThrottle(Clock clock) : clock_(std::move(clock)) {}

    // Whether a fault of `kind` is to be reported now, and if so how many were held back.
    std::optional<uint32_t> admit(FaultKind kind);

private:
    struct Slot {
        bool reported = false;
        int64_t lastMs = 0;
        uint32_t held = 0;
    };
    Clock clock_;
    std::mutex lock_;  // faults are rare: a lock costs nothing on the ordinary paths
    std::array<Slot, kFaultKinds> slots_{};
};

// A throttle before a log: what the error boundary calls.
class FaultReporter {
public:
    FaultReporter(std::shared_ptr<FaultLog> log, FaultThrottle::Clock clock)
        : log_(std::move(log)), throttle_(std::move(clock)) {}
    void report(const FaultEvent& event) noexcept;

private:
    std::shared_ptr<FaultLog> log_;
    FaultThrottle throttle_;
};

// The process's reporter over this platform's log (Windows: the Application log, source
// Vantry; Linux: nothing is written), with the steady clock.
FaultReporter& processFaultReporter();

}  // namespace vantry
