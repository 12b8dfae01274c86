// The live counters as the guarded link keeps them: the object while it lives, each call and
// its kind of failure (what GetNodeNdx and hctintr answer being none), and the call times'
// percentiles. The pages count their nodes (core_page_counters_test).
#include <gtest/gtest.h>

#include <memory>

#include "automation/AutomationError.h"
#include "hostlink/GuardedHostLink.h"
#include "support/ScriptedHost.h"

namespace vantry {
namespace {

TEST(LiveCounters, FollowObjectsCallsAndFailures) {
    auto host = std::make_shared<testing::ScriptedHost>();
    auto counters = std::make_shared<LiveCounters>();
    {
        GuardedHostLink link(host, nullptr, counters);
        EXPECT_EQ(1, counters->objects.load());
        const int16_t a = link.GetNodeNdx(), b = link.GetNodeNdx();
        link.hctintr(a);
        host->on.hctintr = [](int32_t) { return int16_t(3); };  // ends the node all the same
        link.hctintr(b);
        host->on.GetNodeNdx = [] { return int16_t(0); };  // no free node
        link.GetNodeNdx();
        EXPECT_EQ(0u, counters->linkFailures.load());
        EXPECT_EQ(0, counters->nodes.load()) << "the link counts no nodes";

        int16_t count = 0;
        host->on.hchdele = [](int16_t*, int32_t) { return int16_t(260); };
        link.hchdele(&count, 1);
        EXPECT_EQ(1u, counters->linkFailures.load());

        struct Raised {
            HResult code;
            std::atomic<uint64_t>& counter;
        };
        for (const Raised& r : {Raised{hresult::BridgeLost, counters->bridgeFailures},
                                Raised{hresult::FileNotFound, counters->otherFaults}}) {
            host->beforeCall = [&r](std::string_view) { throw AutomationError(r.code, u"x"); };
            EXPECT_THROW(link.hctintr(9), AutomationError);
            EXPECT_EQ(1u, r.counter.load());
        }
        EXPECT_EQ(8u, counters->hostCalls.load());
    }
    EXPECT_EQ(0, counters->objects.load());
    uint64_t timed = 0;
    for (const auto& bucket : counters->callTimes) timed += bucket.load();
    EXPECT_EQ(8u, timed);
}

TEST(LiveCounters, PercentilesAreTheUpperEdgesOfTheirBuckets) {
    EXPECT_EQ(0u, LiveCounters::bucketOf(0));
    EXPECT_EQ(1u, LiveCounters::bucketOf(1));
    EXPECT_EQ(6u, LiveCounters::bucketOf(41));  // 32 <= 41 < 64
    EXPECT_EQ(LiveCounters::kTimeBuckets - 1, LiveCounters::bucketOf(int64_t{1} << 40));

    uint64_t buckets[LiveCounters::kTimeBuckets] = {};
    EXPECT_EQ(0u, callTimePercentile(buckets, 0.5));
    buckets[6] = 98;  // < 64 us
    buckets[9] = 2;   // < 512 us
    EXPECT_EQ(64u, callTimePercentile(buckets, 0.5));
    EXPECT_EQ(64u, callTimePercentile(buckets, 0.98));
    EXPECT_EQ(512u, callTimePercentile(buckets, 0.99));
}

}  // namespace
}  // namespace vantry
