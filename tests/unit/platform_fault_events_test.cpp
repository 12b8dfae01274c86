// The fault events' throttle and classification, on a clock the test drives.
#include <gtest/gtest.h>

#include <vector>

#include "platform/FaultEvents.h"

namespace vantry {
namespace {

struct Written {
    FaultKind kind;
    std::u16string member;
    uint32_t heldBack;
};

struct RecordingLog : FaultLog {
    void write(const FaultEvent& event, uint32_t heldBack) noexcept override {
        written.push_back({event.kind, event.member, heldBack});
    }
    std::vector<Written> written;
};

struct ThrottledLog {
    int64_t now = 1'000;
    std::shared_ptr<RecordingLog> log = std::make_shared<RecordingLog>();
    FaultReporter reporter{log, [this] { return now; }};
    void fault(FaultKind kind, int times = 1) {
        for (int i = 0; i < times; ++i) reporter.report({kind, u"NewPage", u"text"});
    }
};

TEST(FaultThrottle, OneEventPerKindPerMinuteAndTheNextCountsTheHeldBack) {
    ThrottledLog t;
    t.fault(FaultKind::HostLibraryMissing, 1000);
    t.fault(FaultKind::BridgeLost);  // another kind has a minute of its own
    t.now += FaultThrottle::kIntervalMs - 1;
    t.fault(FaultKind::HostLibraryMissing, 5);
    ASSERT_EQ(2u, t.log->written.size());

    t.now += 1;  // a minute after the first event
    t.fault(FaultKind::HostLibraryMissing);
    ASSERT_EQ(3u, t.log->written.size());
    EXPECT_EQ(FaultKind::HostLibraryMissing, t.log->written[2].kind);
    EXPECT_EQ(1004u, t.log->written[2].heldBack);  // 999 + 5

    // The count starts again after each event; a quiet spell reports the next fault at once.
    t.now += 10 * FaultThrottle::kIntervalMs;
    t.fault(FaultKind::HostLibraryMissing);
    t.fault(FaultKind::BridgeLost);
    ASSERT_EQ(5u, t.log->written.size());
    EXPECT_EQ(0u, t.log->written[3].heldBack);
    EXPECT_EQ(0u, t.log->written[4].heldBack);
}

TEST(FaultThrottle, OnlyFaultsAPageCannotFixAreEvents) {
    struct Case {
        HResult code;
        bool event;
    };
    const Case cases[] = {
        {hresult::FileNotFound, true},  {hresult::EntryPointNotFound, true},
        {hresult::BufferOverrun, true}, {hresult::BridgeLost, true},
        {hresult::OutOfMemory, true},   {static_cast<HResult>(0x8007000E), true},
        {hresult::InvalidArg, false},   {hresult::TypeMismatch, false},
        {hresult::Unexpected, false},   {hresult::Ok, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.event, faultKindOf(c.code).has_value()) << std::hex << c.code;
}

}  // namespace
}  // namespace vantry
