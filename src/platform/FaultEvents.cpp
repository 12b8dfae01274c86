#include "platform/FaultEvents.h"

#include <chrono>

#include "platform/SystemServices.h"

namespace vantry {

std::optional<FaultKind> faultKindOf(HResult code) {
    constexpr HResult kTypeMismatch = static_cast<HResult>(0x80028CA0);  // TYPE_E_TYPEMISMATCH
    constexpr HResult kLibraryUnreadable =
        static_cast<HResult>(0x80029C4A);                                  // TYPE_E_CANTLOADLIBRARY
    constexpr HResult kComOutOfMemory = static_cast<HResult>(0x8007000E);  // E_OUTOFMEMORY
    switch (code) {
        case hresult::FileNotFound: return FaultKind::HostLibraryMissing;
        case hresult::EntryPointNotFound: return FaultKind::EntryPointMissing;
        case hresult::BufferOverrun: return FaultKind::BufferOverrun;
        case hresult::BridgeLost: return FaultKind::BridgeLost;
        case hresult::OutOfMemory:
        case kComOutOfMemory: return FaultKind::OutOfMemory;
        case kTypeMismatch:
        case kLibraryUnreadable: return FaultKind::TypeLibraryMismatch;
        default: return std::nullopt;
    }
}

std::optional<uint32_t> FaultThrottle::admit(FaultKind kind) {
    const int64_t now = clock_();
    std::lock_guard<std::mutex> hold(lock_);
    Slot& slot = slots_[static_cast<size_t>(kind)];
    if (slot.reported && now - slot.lastMs < kIntervalMs) {
        ++slot.held;
        return std::nullopt;
    }
    const uint32_t held = slot.held;
    slot = Slot{true, now, 0};
    return held;
}

void FaultReporter::report(const FaultEvent& event) noexcept {
    try {
        if (std::optional<uint32_t> held = throttle_.admit(event.kind)) log_->write(event, *held);
    } catch (...) {
        // A fault while reporting a fault: the page still gets its own error.
    }
}

FaultReporter& processFaultReporter() {
    // Never destroyed: a fault may be reported while the process ends.
    static FaultReporter* reporter = new FaultReporter(systemFaultLog(), [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    });
    return *reporter;
}

}  // namespace vantry
