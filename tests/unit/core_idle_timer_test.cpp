// The idle timer: pages other than page 0 close after eleven idle ticks; trimming.
#include <gtest/gtest.h>

#include "support/TestPlatform.h"

namespace vantry::testing {
namespace {

class IdleTimerTest : public ::testing::Test {
protected:
    TestPlatform env;
    std::unique_ptr<DBInterface> db = std::make_unique<DBInterface>(env.platform());
    ScriptedHost& host = *env.host;

    PageTable& pages() { return DBInterfaceProbe::mutablePages(*db); }
    void openPages(int n) {
        for (int16_t k = 0; k < n; ++k) {
            ASSERT_EQ(db->NewPage(), k);
            pages()[k].CreatedCnt = 1;
        }
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) env.timers->tick();
    }
};

TEST_F(IdleTimerTest, PageAboveZeroClosesOnTheTwelfthTick) {
    openPages(2);
    host.clearCalls();
    ticks(11);
    EXPECT_EQ(pages()[1].IdleTicks, 11);
    EXPECT_GT(pages()[1].NodeNdx, 0);
    EXPECT_TRUE(host.calls.empty());
    ticks(1);
    EXPECT_EQ(pages()[1].NodeNdx, 0);
    EXPECT_EQ(pages()[1].IdleTicks, 11);
    EXPECT_EQ(host.count("hctintr"), 1u);
    EXPECT_EQ(pages().PageCnt, 1);  // trimmed
    ticks(5);
    EXPECT_EQ(host.count("hctintr"), 1u);  // a closed page is not closed again
}

TEST_F(IdleTimerTest, PageZeroIsNeverClosed) {
    openPages(1);
    ticks(100);
    EXPECT_GT(pages()[0].NodeNdx, 0);
    EXPECT_EQ(pages()[0].IdleTicks, 0);
    EXPECT_EQ(host.count("hctintr"), 0u);
}

TEST_F(IdleTimerTest, TrimmingStopsAtTheFirstConnectedPage) {
    openPages(3);
    db->DBClose(1);
    ticks(1);
    EXPECT_EQ(pages().PageCnt, 3);
    db->DBClose(2);
    ticks(1);
    EXPECT_EQ(pages().PageCnt, 1);
}

TEST_F(IdleTimerTest, UnconnectedPageZeroIsCountedOff) {
    openPages(1);
    db->DBClose(0);
    ticks(1);
    EXPECT_EQ(pages().PageCnt, 0);
}

TEST_F(IdleTimerTest, NewPageResetsTheCounter) {
    openPages(2);
    ticks(10);
    pages()[1].CreatedCnt = 0;  // Ready
    EXPECT_EQ(db->NewPage(), 1);
    EXPECT_EQ(pages()[1].IdleTicks, 0);
    ticks(11);
    EXPECT_GT(pages()[1].NodeNdx, 0);
}

TEST_F(IdleTimerTest, DestructionStopsTheTimer) {
    openPages(2);
    db.reset();
    ticks(20);  // no timer left to reach a destroyed object
    SUCCEED();
}

TEST_F(IdleTimerTest, ATickThatCannotCloseLeavesThePage) {
    openPages(2);
    ticks(11);
    host.beforeCall = [](std::string_view) {
        throw AutomationError(hresult::FileNotFound, u"File not found: hostlink");
    };
    ticks(1);
    EXPECT_GT(pages()[1].NodeNdx, 0);
    EXPECT_EQ(pages().PageCnt, 2);
}

}  // namespace
}  // namespace vantry::testing
