// The idle timer: pages other than page 0 close after eleven idle ticks; trimming.
#include <gtest/gtest.h>

#include "support/TestPlatform.h"

namespace vantry::testing {
namespace {

class IdleTimerTest : public ::testing::Test {
protected:
    // Declared before db, so it exists when db takes its platform and is destroyed only after db.
    TestPlatform env;
    std::unique_ptr<DBInterface> db = std::make_unique<DBInterface>(env.platform());
    ScriptedHost& host = *env.host;

    PageTable& pages() { return DBInterfaceProbe::mutablePages(*db); }
    // Each page gets a created tag and so counts as in use; otherwise the next NewPage would hand
    // out the same page again instead of opening page k + 1.
    void openPages(int n) {
        for (int16_t k = 0; k < n; ++k) {
            ASSERT_EQ(db->NewPage(), k);
            holdCreatedTags(pages()[k], 1);
        }
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) env.timers->tick();
    }
};

// Eleven ticks only raise the counter; the twelfth finds it at 11 and closes the page without
// raising it further. Page 0 stays connected, so the count falls from 2 to 1 and no further.
TEST_F(IdleTimerTest, PageAboveZeroClosesOnTheTwelfthTick) {
    openPages(2);
    host.clearCalls();
    ticks(11);
    EXPECT_EQ(pages()[1].link.idleTicks(), 11);
    EXPECT_GT(pages()[1].link.node(), 0);
    EXPECT_TRUE(host.calls.empty());
    ticks(1);
    EXPECT_EQ(pages()[1].link.node(), 0);
    EXPECT_EQ(pages()[1].link.idleTicks(), 11);
    EXPECT_EQ(host.count("hctintr"), 1u);
    EXPECT_EQ(pages().count(), 1);  // trimmed
    ticks(5);
    EXPECT_EQ(host.count("hctintr"), 1u);  // a closed page is not closed again
}

TEST_F(IdleTimerTest, PageZeroIsNeverClosed) {
    openPages(1);
    ticks(100);
    EXPECT_GT(pages()[0].link.node(), 0);
    EXPECT_EQ(pages()[0].link.idleTicks(), 0);
    EXPECT_EQ(host.count("hctintr"), 0u);
}

// Trimming works down from the highest page. With page 1 closed but page 2 connected the count
// stays 3; once page 2 is closed too, one tick drops both and stops at page 0.
TEST_F(IdleTimerTest, TrimmingStopsAtTheFirstConnectedPage) {
    openPages(3);
    db->DBClose(1);
    ticks(1);
    EXPECT_EQ(pages().count(), 3);
    db->DBClose(2);
    ticks(1);
    EXPECT_EQ(pages().count(), 1);
}

// The timer does not close page 0, but once the script has closed it, trimming takes it off the
// count like another page.
TEST_F(IdleTimerTest, UnconnectedPageZeroIsCountedOff) {
    openPages(1);
    db->DBClose(0);
    ticks(1);
    EXPECT_EQ(pages().count(), 0);
}

TEST_F(IdleTimerTest, NewPageResetsTheCounter) {
    openPages(2);
    ticks(10);
    // Without its tags the page can be reused, so NewPage returns 1 instead of opening page 2. The
    // 11 ticks that follow start from 0, and the page survives 21 ticks in all.
    pages()[1].tags.forget();  // Ready
    EXPECT_EQ(db->NewPage(), 1);
    EXPECT_EQ(pages()[1].link.idleTicks(), 0);
    ticks(11);
    EXPECT_GT(pages()[1].link.node(), 0);
}

// A page that was handed out and then closed and trimmed by the idle timer is still held by a
// script: its update calls fail as a closed page's do, until NewPage hands it out again. An
// index never handed out answers "nothing changed" as before.
TEST_F(IdleTimerTest, AHandedOutPageClosedAndTrimmedFailsItsUpdateCalls) {
    openPages(4);
    for (int i = 0; i < 12; ++i) {  // pages 1 and 2 polled, page 3 left idle
        db->NextUpdateNoWait(1);
        db->NextUpdateNoWait(2);
        ticks(1);
    }
    ASSERT_EQ(pages().count(), 3);
    ASSERT_EQ(pages()[3].link.node(), 0);
    host.clearCalls();
    EXPECT_EQ(db->NextUpdateNoWait(3), -1);
    EXPECT_EQ(db->GetNextUpdate(3), -1);
    EXPECT_TRUE(host.calls.empty());  // no poll, no pause
    for (int16_t p : std::initializer_list<int16_t>{4, 5, -1, 6}) {
        SCOPED_TRACE(p);
        EXPECT_EQ(db->NextUpdateNoWait(p), 0);
        EXPECT_EQ(db->GetNextUpdate(p), 0);
    }

    ASSERT_EQ(db->NewPage(), 3);
    EXPECT_EQ(db->NextUpdateNoWait(3), 0);  // handed out again, without handles yet
    EXPECT_EQ(db->GetNextUpdate(3), 0);
}

// Timers of the manual factory, counted: how many are alive, and how many ticks reached
// their objects.
class CountedTimers : public TimerFactory {
public:
    // live goes up here and down in the destructor of Counted, so it tells how many timers still
    // exist. The tick is counted before it is passed on.
    std::unique_ptr<Timer> Create(std::function<void()> onTick) override {
        ++live;
        return std::make_unique<Counted>(
            manual.Create([this, onTick = std::move(onTick)] {
                ++delivered;
                onTick();
            }),
            live);
    }
    ManualTimerFactory manual;
    int live = 0;
    int delivered = 0;

private:
    class Counted : public Timer {
    public:
        Counted(std::unique_ptr<Timer> timer, int& live) : timer_(std::move(timer)), live_(live) {}
        ~Counted() override { --live_; }
        void SetInterval(int32_t ms) override { timer_->SetInterval(ms); }
        void SetEnabled(bool on) override { timer_->SetEnabled(on); }

    private:
        std::unique_ptr<Timer> timer_;
        // Refers to the factory's own counter, so the factory must outlive its timers.
        int& live_;
    };
};

TEST_F(IdleTimerTest, DestructionStopsAndReleasesTheTimer) {
    auto timers = std::make_shared<CountedTimers>();
    Platform platform = env.platform();
    platform.timers = timers;
    // Replaces the fixture's object, whose timer came from another factory, so live counts this
    // object's timer alone.
    db = std::make_unique<DBInterface>(platform);
    EXPECT_EQ(timers->live, 1);
    openPages(2);
    timers->manual.tick();
    EXPECT_EQ(timers->delivered, 1);

    db.reset();
    EXPECT_EQ(timers->live, 0);
    // Twenty ticks are more than the twelve that would close page 1, yet delivered stays at 1.
    for (int i = 0; i < 20; ++i) timers->manual.tick();
    EXPECT_EQ(timers->delivered, 1);  // no tick reaches a destroyed object
}

// The close gives the node up before its host calls, so one that throws still closes the
// page (and the tail is trimmed): no page stays Open on a node it no longer owns.
TEST_F(IdleTimerTest, ATickWhoseCloseThrowsStillClosesThePage) {
    openPages(2);
    ticks(11);
    host.beforeCall = [](std::string_view) {
        throw AutomationError(hresult::FileNotFound, u"File not found: hostlink");
    };
    ticks(1);
    host.beforeCall = nullptr;
    EXPECT_EQ(pages()[1].link.node(), 0);
    EXPECT_EQ(pages().count(), 1);
}

}  // namespace
}  // namespace vantry::testing
