// Update notification on a page, over the simulator: changes arriving, chunks, a cut link.
#include <set>

#include "session_fixture.h"

namespace vantry::integration {
namespace {

using UpdatesTest = PageSessionTest;

TEST_F(UpdatesTest, AQuietPageWaitsInVainAndChangesArriveAsTheClockRuns) {
    int16_t page = openPage();
    // Handle 5, with use 1, must stay silent: the loop below accepts only handles 1 to 4.
    registerTags(page, {{"FIC101.PV", 2}, {"TIC102.PV", 2}, {"LIC103.PV", 2}, {"PIC104.PV", 2},
                        {"FIC101.DESC", 1}});
    std::vector<std::string> before;
    for (int16_t h = 1; h <= 4; ++h) before.push_back(narrow(db->GetTag(h, page)));
    EXPECT_EQ(db->GetNextUpdate(page), 0);  // frozen plant: 20 polls, nothing

    hostsim_step_clock(20000);
    std::set<int16_t> changed;
    // GetNextUpdate takes the first change, then NextUpdateNoWait drains the rest until it returns
    // 0.
    for (int16_t h = db->GetNextUpdate(page); h != 0; h = db->NextUpdateNoWait(page)) {
        ASSERT_TRUE(h >= 1 && h <= 4) << h;
        EXPECT_TRUE(changed.insert(h).second) << "handle " << h << " came twice";
        EXPECT_NE(narrow(db->GetTag(h, page)), before[static_cast<size_t>(h - 1)]) << h;
    }
    // Without this check the test would pass if the loop never ran.
    EXPECT_FALSE(changed.empty());
}

TEST_F(UpdatesTest, MoreChangesThanOnePollTakesAreCollectedByTheNext) {
    int16_t page = openPage();
    // All 500 handles name one point, so the single write through handle 1 must be reported for
    // each of them, the writing handle included.
    registerTags(page, std::vector<PageTag>(500, {"FIC101.SP", 2}));
    db->GetTag(1, page);
    EXPECT_EQ(narrow(db->PutTag(u"55", 1, page)), "FIC101.SP set to 55.0 M3/H");
    for (int16_t expected = 1; expected <= 500; ++expected) {
        ASSERT_EQ(db->NextUpdateNoWait(page), expected);
        ASSERT_EQ(narrow(db->GetTag(expected, page)), "55");
    }
    EXPECT_EQ(db->NextUpdateNoWait(page), 0);
}

TEST_F(UpdatesTest, ACutLinkGivesMinusOneAndQueuesEveryHandleAgain) {
    int16_t page = openPage();
    registerTags(page, {{"FIC101.PV", 2}, {"FIC101.SP", 2}, {"FIC101.MODE", 1}, {"FIC101.DESC", 1}});
    db->GetTag(1, page);
    // With exactly one node in use, the link cut next is the page's own.
    ASSERT_EQ(hostsim_nodes_in_use(), 1);
    ASSERT_EQ(hostsim_cut_link(1), 0);
    EXPECT_EQ(db->GetNextUpdate(page), -1);
    // After the -1, the remaining handles come in order, including 3 and 4, which have use 1.
    EXPECT_EQ(db->NextUpdateNoWait(page), 2);
    EXPECT_EQ(db->NextUpdateNoWait(page), 3);
    EXPECT_EQ(db->NextUpdateNoWait(page), 4);
    std::string read = narrow(db->GetTag(1, page));
    // A read over the cut link returns text starting with '%' instead of raising an error.
    EXPECT_EQ(read, "%1/1/ HLink Error " + std::to_string(HOSTSIM_LINK_DOWN - 256) + " GETAS 4");

    ASSERT_EQ(hostsim_restore_link(1), 0);
    // Restoring the link queues nothing; recovery shows in the next read, which no longer starts
    // with '%'.
    EXPECT_EQ(db->NextUpdateNoWait(page), 0);
    EXPECT_NE(narrow(db->GetTag(1, page)).front(), '%');
}

}  // namespace
}  // namespace vantry::integration
