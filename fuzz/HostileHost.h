// A host library whose every answer comes from the fuzzer: statuses, lengths, counts,
// handles and the bytes it writes into the caller's buffers, always within each buffer's
// size. Once the fuzzer's bytes run out it answers as a small healthy host.
#pragma once

#include "fuzz/FuzzInput.h"
#include "hostlink/HostLink.h"

namespace vantry::fuzz {

class HostileHost : public HostLink {
public:
    explicit HostileHost(FuzzInput replies) : in_(replies) {}

    VANTRY_HOST_ENTRIES(VANTRY_HOST_OVERRIDE)

private:
    // True when this call answers from the fuzzer rather than as a healthy host; may throw
    // the automation error of a missing entry point.
    bool hostile();
    int16_t status() { return in_.smallInt16(); }
    int16_t length() { return in_.smallInt16(); }
    void fill(char* buffer, size_t size);  // some fuzzer bytes into the buffer, within size

    FuzzInput in_;
    int16_t nextNode_ = 1;
    int32_t nextId_ = 1;
    bool signal_ = false;
};

}  // namespace vantry::fuzz
