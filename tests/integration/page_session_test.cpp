// Opening, refusing and ending pages, and the interactive displays, over the simulator.
#include "session_fixture.h"
#include "platform/DynamicLibrary.h"

namespace vantry::integration {
namespace {

TEST(HostLibrary, ExportsEveryEntryPointByItsPlainName) {
#ifdef _WIN64
    GTEST_SKIP() << "a 64-bit process reaches the 32-bit library through the host bridge only";
#endif
    auto library = DynamicLibrary::open(hostLibraryName());
    ASSERT_TRUE(library);
    // The lookup uses the bare name, so an export that carries calling-convention decoration, such
    // as a trailing @ and byte count, would not be found. EXPECT keeps the loop going, so one run
    // names every missing entry.
    for (const char* name :
         {"GetNodeNdx", "hciintr", "hcbeuser", "hchdele", "hctintr", "GetLastComMsg", "hcnm2id",
          "hchcrea", "hcgetas", "hcgetre", "hcputas", "ClearWaitTime", "quick_get_block",
          "SetWaitTime", "WaitDone", "hcqupdt", "ClearWaitDone", "HSleep", "hchndnl", "hcientr",
          "hcxdodo", "hcdmove", "hostsim_reset", "hostsim_cut_link", "hostsim_fail_next", "hostsim_short_after",
          "hostsim_short_next"})
        EXPECT_NE(library->symbol(name), nullptr) << name;
}

using PagesTest = PageSessionTest;

TEST_F(PagesTest, ConnectsAPageAndEndsItsNodeOnClose) {
    EXPECT_EQ(openPage("plant=demo;loops=12;seed=7"), 0);
    EXPECT_EQ(narrow(db->GetLastErrMsg()), "Last Open OK");
    EXPECT_EQ(narrow(db->LastComMsg()), "Node 1 connected to plant demo: 12 loops, 60 tags");
    EXPECT_EQ(hostsim_nodes_in_use(), 1);
    EXPECT_EQ(db->DBClose(0), 0);
    EXPECT_EQ(hostsim_nodes_in_use(), 0);
}

// Calls NewPage directly because openPage expects a page number of 0 or more. Here NewPage returns
// the host's status negated, and the host's own text follows the "DoDBConnect - " prefix.
TEST_F(PagesTest, ARefusedConnectStringGivesTheHostsStatusAndMessage) {
    db->DBConnect(u"plant=demo;loops=0");
    EXPECT_EQ(db->NewPage(), -HOSTSIM_BAD_CONNECT);
    EXPECT_EQ(narrow(db->GetLastErrMsg()), "DoDBConnect - Bad value '0' for loops: expected 1 to 999");
    EXPECT_EQ(hostsim_nodes_in_use(), 0);  // the refused node was ended
}

// Page 0 holds the single node the limit allows. Once the read has put that page in use, a second
// NewPage needs another node and gets -1.
TEST_F(PagesTest, WithoutAFreeNodeThereIsNoOpenConnection) {
    hostsim_set_node_limit(1);
    int16_t page = openPage();
    registerTags(page, {{"FIC101.PV", 2}});
    EXPECT_NE(narrow(db->GetTag(1, page)).front(), '%');  // page 0 is now in use
    EXPECT_EQ(db->NewPage(), -1);
    EXPECT_EQ(narrow(db->GetLastErrMsg()), "No Open Connections");
}

// A brief link cut that a poll reports, the link restored, the page given back and a page
// asked for again, round after round: each round connects the page afresh on the one node
// the object holds, and never runs out of pages.
TEST_F(PagesTest, ABriefLinkCutCostsNoPageAndNoNode) {
    int16_t page = openPage();
    for (int round = 0; round < 7; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(page, 0);
        // registerTags expects the first tag to get number 1, so from the second round on this
        // also shows that the page came back without the tags of the round before.
        registerTags(page, {{"FIC101.PV", 2}});
        ASSERT_NE(narrow(db->GetTag(1, page)).front(), '%');
        // Cutting nodes 1 to 8 spares the test from knowing which node the page holds. The poll
        // has to run before the links are restored, since it is the call that must meet the cut
        // and return -1.
        for (int32_t node = 1; node <= 8; ++node) hostsim_cut_link(node);
        EXPECT_EQ(db->NextUpdateNoWait(page), -1);
        for (int32_t node = 1; node <= 8; ++node) hostsim_restore_link(node);
        EXPECT_EQ(db->PageDone(page), page);
        page = db->NewPage();
        EXPECT_EQ(narrow(db->GetLastErrMsg()), "Last Open OK");
        EXPECT_EQ(hostsim_nodes_in_use(), 1);
    }
}

TEST_F(PagesTest, DestroyingTheObjectEndsEveryPage) {
    int16_t first = openPage();
    registerTags(first, {{"FIC101.PV", 2}});
    db->GetTag(1, first);
    EXPECT_EQ(db->NewPage(), 1);
    EXPECT_EQ(hostsim_nodes_in_use(), 2);
    // No page was closed before this, so the drop from two nodes to none is the work of the
    // object's destruction alone.
    db.reset();
    EXPECT_EQ(hostsim_nodes_in_use(), 0);
}

TEST_F(PagesTest, DisplaysAnswerThroughTheComponent) {
    // "Set" does not yet mean that the host accepts the user. That shows only when a page
    // connects, so BeUser comes before openPage and the open message is checked after it.
    EXPECT_EQ(narrow(db->BeUser(u"PLANT", u"operator1")), "Set");
    int16_t page = openPage();
    EXPECT_EQ(narrow(db->GetLastErrMsg()), "Last Open OK");  // the user change was accepted
    registerTags(page, {{"FIC101.MODE", 1}, {"FIC101.SP", 2}, {"FIC101.PV", 2}});
    db->GetTag(1, page);
    // The third argument is the direction of the step from the given choice: from AUTO, 1 leads to
    // CAS and -1 to MAN. A tag without choices gives a text starting with '%'.
    EXPECT_EQ(narrow(db->GetChoice(1, u"AUTO", 1, page)), "CAS");
    EXPECT_EQ(narrow(db->GetChoice(1, u"AUTO", -1, page)), "MAN");
    EXPECT_EQ(narrow(db->GetChoice(3, u"", 1, page)), "%FIC101.PV has no choices");
    EXPECT_EQ(narrow(db->EntryPrompt(2, page)), "5/1/Enter set point of FIC101, 0.0 to 250.0 M3/H");
    EXPECT_EQ(narrow(db->EntryPrompt(0, page)), "40/0/Enter tag name");
    // The current value follows this prefix, so only the text before it is compared.
    std::string detail = narrow(db->SetDetail(3, page));
    EXPECT_EQ(detail.rfind("FIC101 Flow, reactor R-1 feed: PV ", 0), 0u) << detail;
    // Tag number 0 asks about the connection instead of a tag. The 3 handles match the three tags
    // registered above, and the user is the domain and name given to BeUser.
    EXPECT_EQ(narrow(db->SetDetail(0, page)), "Node 1 on plant demo: 12 loops, 3 handles, working as PLANT\\operator1");
    EXPECT_EQ(narrow(db->MoveTags(Variant(u"FIC101.SP"), Variant(u"FIC105.SP"), 0, page)), "OK");
    // A refused write reports the host's status number, while an unknown source tag, as in the
    // next call, is reported with the host's message.
    EXPECT_EQ(narrow(db->MoveTags(Variant(u"FIC101.SP"), Variant(u"FIC101.PV"), 0, page)),
              "%MoveTags SysErr = " + std::to_string(HOSTSIM_WRITE_REFUSED));
    EXPECT_EQ(narrow(db->MoveTags(Variant(u"FIC999.SP"), Variant(u"FIC101.SP"), 0, page)),
              "%From Tag Err - Tag FIC999.SP is not in plant demo");
}

// The refusal does not fail the open: openPage still gets a valid page number, and only
// GetLastErrMsg tells of it. The read at the end proves that the page connected all the same.
TEST_F(PagesTest, ARefusedUserLeavesThePageUsable) {
    db->BeUser(u"", u"not a name");
    int16_t page = openPage();
    EXPECT_EQ(narrow(db->GetLastErrMsg()),
              "DoDBConnect BeUser- User 'not a name' in domain '' is not a name the host accepts");
    registerTags(page, {{"FIC101.DESC", 1}});
    EXPECT_EQ(narrow(db->GetTag(1, page)), "Flow, reactor R-1 feed");
}

}  // namespace
}  // namespace vantry::integration
