// A host library that answers as the scripted host does, except that one chosen call (or
// every call from it on) misbehaves in a chosen way. Counting the calls of a clean run first
// gives the range of calls to fail.
#pragma once

#include <cstdint>
#include <memory>

#include "hostlink/HostLink.h"
#include "support/ScriptedHost.h"

namespace vantry::testing {

enum class Fault {
    Status,          // a non-zero status
    NegativeLength,  // status 0, every length the library sets negative
    LongLength,      // status 0, every length the library sets far above its buffer
    NoProgress,      // status 0, no batch count or returned count: no progress
    OutOfRange,      // counts above what was asked, handles outside every table
};
constexpr Fault kAllFaults[] = {Fault::Status, Fault::NegativeLength, Fault::LongLength,
                                Fault::NoProgress, Fault::OutOfRange};
const char* faultName(Fault fault);

class FaultyHost : public HostLink {
public:
    explicit FaultyHost(std::shared_ptr<ScriptedHost> inner) : inner_(std::move(inner)) {}

    // Fail call number `call` (counting from 1 since the last reset); with `persistent`,
    // that call and every one after it. 0 turns failing off.
    void failAt(int64_t call, Fault fault, bool persistent = false) {
        failAt_ = call;
        fault_ = fault;
        persistent_ = persistent;
        calls_ = 0;
    }
    void stopFailing() { failAt_ = 0; }
    int64_t calls() const { return calls_; }
    int64_t failures() const { return failures_; }
    ScriptedHost& inner() { return *inner_; }

    VANTRY_HOST_ENTRIES(VANTRY_HOST_OVERRIDE)

private:
    bool failing();  // counts this call; true when it is to misbehave
    int16_t faultStatus() const { return 7; }
    // For entry points whose only answer is their status: counts the call made with the
    // scripted host's `status` and, when it is the one to fail, answers the fault status.
    int16_t statusOnly(int16_t status) { return failing() ? faultStatus() : status; }
    // The value a library-set length gets under the current fault.
    int16_t badLength(int16_t size) const;

    std::shared_ptr<ScriptedHost> inner_;
    int64_t calls_ = 0;
    int64_t failAt_ = 0;
    int64_t failures_ = 0;
    Fault fault_ = Fault::Status;
    bool persistent_ = false;
};

}  // namespace vantry::testing
