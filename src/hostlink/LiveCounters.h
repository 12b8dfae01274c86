// A worker's live counters, which VantryStat reads from another process: one block per process
// (on Windows in a small named section). Fixed-width fields only, laid out alike in 32-bit and
// 64-bit processes, and changed by atomic adds, so that no call takes a lock for them.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace vantry {

struct LiveCounters {
    static constexpr uint32_t kMagic = 0x54534E56;  // "VNST"
    static constexpr uint32_t kVersion = 2;
    static constexpr size_t kTimeBuckets = 24;  // bucket b: calls of less than 2^b microseconds

    uint32_t magic = kMagic;
    uint32_t version = kVersion;
    uint32_t pid = 0;
    uint32_t bits = 0;                 // 32 or 64: the process's
    std::atomic<int32_t> objects{0};   // DBInterface objects alive
    std::atomic<int32_t> nodes{0};     // host nodes the pages hold (a Gone page's too, until
                                       // it gives the node up)
    std::atomic<uint32_t> traceOn{0};  // the host-call trace is being written
    uint32_t reserved = 0;
    // The pages of every object, by state; each object adds what changed since it last said.
    std::atomic<int32_t> pagesInUse{0};   // holding host handles
    std::atomic<int32_t> pagesReady{0};   // connected, without handles
    std::atomic<int32_t> pagesClosed{0};  // counted, but without a connection
    std::atomic<int32_t> pagesLost{0};    // keeping a node whose connection is not trusted
    std::atomic<uint64_t> hostCalls{0};
    std::atomic<uint64_t> linkFailures{0};    // a non-zero status from the host library
    std::atomic<uint64_t> overruns{0};        // 49: a buffer written past
    std::atomic<uint64_t> bridgeFailures{0};  // 462: the host bridge ended or hung
    std::atomic<uint64_t> otherFaults{0};     // any other error a host call raised (53, 453, 7)
    std::atomic<uint64_t> callTimes[kTimeBuckets] = {};

    // The bucket of a call that took `microseconds`.
    static size_t bucketOf(int64_t microseconds) {
        size_t bucket = 0;
        while (bucket + 1 < kTimeBuckets && (int64_t{1} << bucket) <= microseconds) ++bucket;
        return bucket;
    }
    void count(std::atomic<uint64_t>& counter) { counter.fetch_add(1, std::memory_order_relaxed); }
};

static_assert(std::atomic<uint64_t>::is_always_lock_free, "the counters are shared memory");
static_assert(sizeof(LiveCounters) == 48 + 5 * 8 + LiveCounters::kTimeBuckets * 8,
              "one layout for 32-bit and 64-bit processes");

// The call time below which `fraction` of the counted calls lie: the upper edge of its bucket,
// in microseconds (0 when no call was counted).
inline uint64_t callTimePercentile(const uint64_t (&buckets)[LiveCounters::kTimeBuckets],
                                   double fraction) {
    uint64_t total = 0;
    for (uint64_t n : buckets) total += n;
    if (total == 0) return 0;
    const double wanted = fraction * static_cast<double>(total);
    uint64_t seen = 0;
    for (size_t b = 0; b < LiveCounters::kTimeBuckets; ++b) {
        seen += buckets[b];
        if (static_cast<double>(seen) >= wanted) return uint64_t{1} << b;
    }
    return uint64_t{1} << (LiveCounters::kTimeBuckets - 1);
}

}  // namespace vantry
