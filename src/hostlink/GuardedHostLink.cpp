#include "hostlink/GuardedHostLink.h"

#include <chrono>
#include <cstring>
#include <string_view>
#include <random>
#include <string>
#include <utility>

#include "automation/AutomationError.h"
#include "hostlink/HostFaults.h"

namespace vantry {
GuardValue freshGuardValue() {
    std::random_device source;
    GuardValue value{};
    for (size_t i = 0; i < kGuardSize; i += 4) {
        const uint32_t bits = source();
        for (size_t b = 0; b < 4; ++b)
            value[i + b] = static_cast<unsigned char>(0x80u | ((bits >> (8 * b)) & 0x7Fu));
    }
    return value;
}

GuardedHostLink::GuardedHostLink(std::shared_ptr<HostLink> library,
                                 std::shared_ptr<HostCallTrace> trace,
                                 std::shared_ptr<LiveCounters> counters)
    : library_(std::move(library)),
      trace_(std::move(trace)),
      counters_(std::move(counters)),
      value_(freshGuardValue()) {
    // Room for an object's guards at once: grown one by one they cost a dozen allocations
    // for each object, each under the process heap's lock that a busy server's threads share.
    guards_.reserve(kGuardsOfAnObject);
    callGuards_.reserve(kCallGuards);
    if (counters_) counters_->objects.fetch_add(1, std::memory_order_relaxed);
}

GuardedHostLink::~GuardedHostLink() {
    if (counters_) counters_->objects.fetch_sub(1, std::memory_order_relaxed);
}

void GuardedHostLink::watch(BufferGuard& guard) {
    guard.value = value_;
    guards_.push_back(&guard);
}

void GuardedHostLink::watchInCallBlock(size_t offset) { callGuards_.push_back(offset); }

unsigned char* GuardedHostLink::bindCallBuffers(unsigned char* block) {
    unsigned char* const before = callBlock_;
    callBlock_ = block;
    for (size_t offset : callGuards_) std::memcpy(block + offset, value_.data(), kGuardSize);
    library_->memberCallChanged(true);
    return before;
}

bool GuardedHostLink::guardsIntact() const {
    // One pass over every guard, without a branch per guard: this runs after each host call.
    static_assert(kGuardSize == sizeof(uint64_t));
    uint64_t expected = 0;
    std::memcpy(&expected, value_.data(), kGuardSize);
    uint64_t differs = 0;
    for (const BufferGuard* guard : guards_) {
        uint64_t found = 0;
        std::memcpy(&found, guard->value.data(), kGuardSize);
        differs |= found ^ expected;
    }
    if (callBlock_) {
        for (size_t offset : callGuards_) {
            uint64_t found = 0;
            std::memcpy(&found, callBlock_ + offset, kGuardSize);
            differs |= found ^ expected;
        }
    }
    return differs == 0;
}

void GuardedHostLink::raiseOverrun() const { throw overrunError(brokenIn_); }

template <typename Call>
int16_t GuardedHostLink::guarded(const char* entry, Call&& call) {
    if (brokenIn_) raiseOverrun();
    int16_t status = 0;
    try {
        status = call(*library_);
    } catch (const AutomationError& error) {
        // A library in another process whose bridge saw it write past a buffer there.
        if (error.code() == hresult::BufferOverrun) brokenIn_ = entry;
        throw;
    }
    if (!guardsIntact()) {
        brokenIn_ = entry;
        raiseOverrun();
    }
    return status;
}

int64_t GuardedHostLink::nowMicroseconds() const {
    // The platform's clock where there is one: on Windows the standard clock asks for the
    // counter's frequency again on every read.
    if (trace_) return trace_->nowMicroseconds();
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

template <typename Call>
int16_t GuardedHostLink::counted(const char* entry, bool nodeCall, Call&& call) {
    LiveCounters& counters = *counters_;
    const int64_t start = nowMicroseconds();
    auto timed = [&] {
        counters.count(counters.hostCalls);
        counters.count(counters.callTimes[LiveCounters::bucketOf(nowMicroseconds() - start)]);
    };
    try {
        const int16_t status = guarded(entry, std::forward<Call>(call));
        timed();
        // The nodes are counted by the pages that hold them; what GetNodeNdx and hctintr
        // answer is no link failure.
        if (!nodeCall && status != 0) counters.count(counters.linkFailures);
        return status;
    } catch (const AutomationError& error) {
        timed();
        counters.count(error.code() == hresult::BufferOverrun ? counters.overruns
                       : error.code() == hresult::BridgeLost  ? counters.bridgeFailures
                                                              : counters.otherFaults);
        throw;
    }
}

template <typename Call, typename Describe>
int16_t GuardedHostLink::traced(const char* entry, int32_t node, bool nodeCall, Call&& call,
                                Describe&& describe) {
    const int64_t start = trace_->nowMicroseconds();
    auto run = [&] {
        return counters_ ? counted(entry, nodeCall, std::forward<Call>(call))
                         : guarded(entry, std::forward<Call>(call));
    };
    try {
        const int16_t status = run();
        trace_->hostCall(
            {entry, this, node, describe(), status, nullptr, trace_->nowMicroseconds() - start});
        return status;
    } catch (const AutomationError& error) {
        trace_->hostCall(
            {entry, this, node, describe(), 0, error.what(), trace_->nowMicroseconds() - start});
        throw;
    }
}

// The calls that take or end a node, whose answers are no link status.
constexpr bool takesOrEndsANode(std::string_view entry) {
    return entry == "GetNodeNdx" || entry == "hctintr";
}

#define VANTRY_HOST_GUARDED(name, params, args, node)                                           \
    int16_t GuardedHostLink::name params {                                                      \
        auto call = [&](HostLink& l) { return l.name args; };                                   \
        constexpr bool nodeCall = takesOrEndsANode(#name);                                      \
        if (trace_ && trace_->on())                                                             \
            return traced(#name, node, nodeCall, call, [&] { return describeArguments args; }); \
        if (counters_) return counted(#name, nodeCall, call);                                   \
        return guarded(#name, call);                                                            \
    }
VANTRY_HOST_ENTRIES(VANTRY_HOST_GUARDED)
#undef VANTRY_HOST_GUARDED

}  // namespace vantry
