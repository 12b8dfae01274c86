// The pages' states and nodes in the process's live counters: each object adds what changed
// when a member that may change them ends (thrown or not), and takes its share away when it
// ends, so that the counts follow pages taken, used, given back, lost and closed as idle.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

#include "automation/AutomationError.h"
#include "core/PageLink.h"
#include "core/PageSummary.h"
#include "support/TestPlatform.h"

namespace vantry {

std::ostream& operator<<(std::ostream& out, const PageSummary& s) {
    return out << "{in use " << s.inUse << ", ready " << s.ready << ", closed " << s.closed
               << ", lost " << s.lost << ", nodes " << s.nodes << "}";
}

namespace testing {
namespace {

struct Expected {
    int32_t inUse = 0, ready = 0, closed = 0, lost = 0, nodes = 0;
};

class PageCountersTest : public ::testing::Test {
protected:
    Platform platform() const {
        Platform p = env.platform();
        p.counters = counters;
        return p;
    }
    PageSummary published() const {
        return {counters->pagesInUse.load(), counters->pagesReady.load(),
                counters->pagesClosed.load(), counters->pagesLost.load(), counters->nodes.load()};
    }
    static PageSummary of(const Expected& e) {
        return {e.inUse, e.ready, e.closed, e.lost, e.nodes};
    }
    // A page in use: a tag registered and read, so that the host holds its handle.
    static void use(DBInterface& db, int16_t page) {
        ASSERT_EQ(db.AddTagName(u"FIC101.PV", 0, 2, page), 1);
        ASSERT_EQ(db.GetTag(1, page), u"1.5");
    }

    TestPlatform env;
    ScriptedHost& host = *env.host;
    std::shared_ptr<LiveCounters> counters = std::make_shared<LiveCounters>();
};

TEST_F(PageCountersTest, FollowPagesTakenUsedAndGivenBackInTwoObjects) {
    auto a = std::make_unique<DBInterface>(platform());
    auto b = std::make_unique<DBInterface>(platform());
    EXPECT_EQ(published(), of({})) << "an object without pages adds none";

    ASSERT_EQ(a->NewPage(), 0);
    EXPECT_EQ(published(), of({.ready = 1, .nodes = 1}));
    use(*a, 0);
    EXPECT_EQ(published(), of({.inUse = 1, .nodes = 1})) << "the first read creates handles";
    ASSERT_EQ(a->NewPage(), 1);
    ASSERT_EQ(b->NewPage(), 0);
    use(*b, 0);
    EXPECT_EQ(published(), of({.inUse = 2, .ready = 1, .nodes = 3}));

    ASSERT_EQ(a->PageDone(0), 0);
    EXPECT_EQ(published(), of({.inUse = 1, .ready = 2, .nodes = 3}));
    ASSERT_EQ(a->DBClose(1), 0);
    EXPECT_EQ(published(), of({.inUse = 1, .ready = 1, .closed = 1, .nodes = 2}));
    ASSERT_EQ(a->NewPage(), 0) << "the Ready page is handed out again";
    EXPECT_EQ(published(), of({.inUse = 1, .ready = 1, .closed = 1, .nodes = 2}));

    a.reset();
    EXPECT_EQ(published(), of({.inUse = 1, .nodes = 1})) << "only b's page is left";
    b.reset();
    EXPECT_EQ(published(), of({}));
}

// A poll that finds the link cut loses the page; NewPage ends the lost node and connects the
// page afresh.
TEST_F(PageCountersTest, APageLostByAPollIsCountedLostUntilConnectedAfresh) {
    DBInterface db(platform());
    ASSERT_EQ(db.NewPage(), 0);
    use(db, 0);
    host.on.quick_get_block = [](int32_t) { return int16_t(1); };
    EXPECT_EQ(db.NextUpdateNoWait(0), -1);
    EXPECT_EQ(published(), of({.lost = 1, .nodes = 1}));

    host.on.quick_get_block = nullptr;
    ASSERT_EQ(db.PageDone(0), 0);
    ASSERT_EQ(db.NewPage(), 0);
    EXPECT_EQ(published(), of({.ready = 1, .nodes = 1}));
}

// A bridge that ends while a page is closed: hctintr raises, but the page gave its node up
// before the call, and the count follows it.
TEST_F(PageCountersTest, ANodeEndedByACallThatRaisesIsGivenUp) {
    DBInterface db(platform());
    ASSERT_EQ(db.NewPage(), 0);
    host.beforeCall = [](std::string_view entry) {
        if (entry == "hctintr") throw AutomationError(hresult::BridgeLost, u"bridge ended");
    };
    EXPECT_THROW(db.DBClose(0), AutomationError);
    EXPECT_EQ(published(), of({.closed = 1}));
    host.beforeCall = nullptr;
}

// A page whose library was replaced is Gone: lost, its node counted until the page gives it
// up without a call, whether by NewPage, DBClose or the object's end.
TEST_F(PageCountersTest, AGonePagesNodeIsCountedUntilThePageGivesItUp) {
    auto db = std::make_unique<DBInterface>(platform());
    host.incarnation = 1;
    ASSERT_EQ(db->NewPage(), 0);
    use(*db, 0);
    ASSERT_EQ(db->NewPage(), 1);
    use(*db, 1);
    ASSERT_EQ(db->PageDone(0), 0);
    host.incarnation = 2;
    ASSERT_EQ(db->NewPage(), 0) << "page 0 held no handles: connected afresh";
    EXPECT_EQ(published(), of({.ready = 1, .lost = 1, .nodes = 2}));
    ASSERT_EQ(db->DBClose(1), kGoneLinkStatus);
    EXPECT_EQ(published(), of({.inUse = 1, .ready = 1, .nodes = 1})) << "its tags are kept";
    ASSERT_EQ(db->PageDone(1), 1);
    EXPECT_EQ(published(), of({.ready = 1, .closed = 1, .nodes = 1}));
    ASSERT_EQ(db->NewPage(), 0);
    use(*db, 0);
    ASSERT_EQ(db->NewPage(), 1) << "the Gone page, given up, is connected afresh";
    EXPECT_EQ(published(), of({.inUse = 1, .ready = 1, .nodes = 2}));
    db.reset();
    EXPECT_EQ(published(), of({}));
    EXPECT_EQ(host.count("hctintr"), 2u) << "only the live pages' nodes were ended";
}

// The idle timer closes and trims a page above 0; page 0 stays.
TEST_F(PageCountersTest, TheIdleCloseGivesThePageBack) {
    DBInterface db(platform());
    ASSERT_EQ(db.NewPage(), 0);
    use(db, 0);
    ASSERT_EQ(db.NewPage(), 1);
    EXPECT_EQ(published(), of({.inUse = 1, .ready = 1, .nodes = 2}));
    for (int i = 0; i < 12; ++i) env.timers->tick();
    EXPECT_EQ(published(), of({.inUse = 1, .nodes = 1}));
}

}  // namespace
}  // namespace testing
}  // namespace vantry
