// A library that is replaced (a host bridge started afresh) numbers its nodes anew: the pages
// whose nodes came from the old one are lost, none of their calls reaches the new one, and
// NewPage connects them afresh.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/PageLink.h"
#include "support/TestPlatform.h"

namespace vantry::testing {
namespace {

using Strings = std::vector<std::string>;

class ReplacedLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        host.incarnation = 1;
        ASSERT_EQ(a->NewPage(), 0);  // node 1 of the first library
        ASSERT_EQ(a->AddTagName(u"FIC101.PV", 0, 2, 0), 1);
        ASSERT_EQ(a->GetTag(1, 0), u"1.5");
    }
    // The library starts afresh: its nodes are numbered from 1 again, and object B gets the
    // node that A's page holds.
    void replaceLibrary() {
        host.incarnation = 2;
        host.nextNode = 1;
        ASSERT_EQ(b->NewPage(), 0);
        ASSERT_EQ(pagesOf(*b)[0].link.node(), 1);
        ASSERT_EQ(b->AddTagName(u"TIC102.PV", 0, 2, 0), 1);
        host.clearCalls();
    }
    static PageTable& pagesOf(DBInterface& db) { return DBInterfaceProbe::mutablePages(db); }

    TestPlatform env;
    ScriptedHost& host = *env.host;
    std::unique_ptr<DBInterface> a = std::make_unique<DBInterface>(env.platform());
    std::unique_ptr<DBInterface> b = std::make_unique<DBInterface>(env.platform());
};

// Every member of a page whose library is gone answers as a cut link does, and not one of
// them reaches the new library, where node 1 is B's connection.
TEST_F(ReplacedLibraryTest, ALostPagesMembersAnswerALinkFailureWithoutAHostCall) {
    replaceLibrary();
    struct Case {
        const char* member;
        std::function<BStr(DBInterface&)> call;
        BStr answer;
    };
    auto text = [](BStr s) { return s; };
    auto number = [](int16_t n) { return decimal(n); };
    const Case cases[] = {
        {"GetTag", [&](DBInterface& d) { return text(d.GetTag(1, 0)); },
         u"%1/1/ HLink Error 4 GETAS 1"},
        {"PutTag", [&](DBInterface& d) { return text(d.PutTag(u"50", 1, 0)); },
         u"%1/1/ HLink Error 4 PUTAS 1"},
        {"NextUpdateNoWait", [&](DBInterface& d) { return number(d.NextUpdateNoWait(0)); }, u"-1"},
        {"GetNextUpdate", [&](DBInterface& d) { return number(d.GetNextUpdate(0)); }, u"-1"},
        {"GetChoice", [&](DBInterface& d) { return text(d.GetChoice(1, u"MAN", 1, 0)); },
         u"% Link Error 260"},
        {"EntryPrompt", [&](DBInterface& d) { return text(d.EntryPrompt(1, 0)); },
         u"% Link Error260"},
        {"AddTagName", [&](DBInterface& d) { return number(d.AddTagName(u"PIC104.PV", 0, 2, 0)); },
         u"-1"},
        {"SetDetail", [&](DBInterface& d) { return text(d.SetDetail(1, 0)); },
         u"%XDODO Sys Err 260"},
        {"MoveTags",
         [&](DBInterface& d) {
             return text(
                 d.MoveTags(Variant(BStr(u"FIC101.PV")), Variant(BStr(u"TIC102.PV")), 0, 0));
         },
         u"%MoveTags SysErr = 260"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        const BStr answer = c.call(*a);
        EXPECT_EQ(answer, c.answer);
        EXPECT_NE(answer, u"1.5");  // B's tag, read through A's old node
        EXPECT_EQ(host.entries(), Strings{});
    }
    EXPECT_TRUE(pagesOf(*a)[0].link.isGone());

    // Closing it ends nothing at the new library: B's connection stays.
    EXPECT_EQ(a->DBClose(0), kGoneLinkStatus);
    EXPECT_EQ(a->PageDone(0), 0);  // no connection left: nothing to delete
    EXPECT_EQ(host.entries(), Strings{});
    EXPECT_EQ(b->GetTag(1, 0), u"1.5");
}

// NewPage neither hands out a lost page as Ready nor ends its old node: it connects the page
// afresh, and the new connection's calls are held to the new library.
TEST_F(ReplacedLibraryTest, NewPageConnectsALostPageAfreshWithoutEndingItsOldNode) {
    ASSERT_EQ(a->PageDone(0), 0);  // Ready, holding no handles
    replaceLibrary();
    ASSERT_EQ(a->NewPage(), 0);
    EXPECT_EQ(host.entries(), (Strings{"GetNodeNdx", "hciintr", "hchdele"}));
    for (const HostCall& c : host.calls) EXPECT_EQ(c.generation, 2u) << c.entry;
    EXPECT_EQ(pagesOf(*a)[0].link.node(), 2);
    EXPECT_TRUE(pagesOf(*a)[0].link.isOpen());

    host.clearCalls();
    ASSERT_EQ(a->AddTagName(u"FIC101.PV", 0, 2, 0), 1);
    EXPECT_EQ(a->GetTag(1, 0), u"1.5");
    for (const HostCall& c : host.calls) {
        EXPECT_EQ(c.node, 2) << c.entry;
        EXPECT_EQ(c.generation, 2u) << c.entry;
    }
}

// Lost pages holding handles stay the script's until PageDone, and are not handed out; the
// idle timer and the destructor close lost pages without a call.
TEST_F(ReplacedLibraryTest, ALostPageInUseStaysLostAndClosesWithoutACall) {
    ASSERT_EQ(a->NewPage(), 1);  // node 2 of the first library
    ASSERT_EQ(a->AddTagName(u"FIC101.SP", 0, 2, 1), 1);
    ASSERT_NE(a->GetTag(1, 1)[0], u'%');
    replaceLibrary();
    ASSERT_EQ(a->NewPage(), 2);  // node 2 of the new library
    EXPECT_EQ(host.count("hctintr"), 0u);
    EXPECT_EQ(a->GetTag(1, 1), u"%1/2/ HLink Error 4 GETAS 1");
    host.clearCalls();
    for (int i = 0; i < 12; ++i) env.timers->tick();  // closes pages 1 and 2 as idle
    EXPECT_EQ(host.entries(), (Strings{"hchdele", "hctintr"}));
    EXPECT_EQ(host.last("hctintr").node, 2);  // page 2's, of the new library
    EXPECT_EQ(host.last("hctintr").generation, 2u);
    EXPECT_EQ(DBInterfaceProbe::pages(*a).count(), 1);
    host.clearCalls();
    a.reset();
    EXPECT_EQ(host.entries(), Strings{});  // page 0 is lost: nothing to end
}

// Nothing changes for a library that is never replaced: its calls are held to no
// incarnation.
TEST(ReplacedLibraryUnchanging, CallsOfALibraryNeverReplacedAreHeldToNone) {
    TestPlatform env;
    DBInterface db(env.platform());
    ASSERT_EQ(db.NewPage(), 0);
    ASSERT_EQ(db.AddTagName(u"FIC101.PV", 0, 2, 0), 1);
    ASSERT_EQ(db.GetTag(1, 0), u"1.5");
    for (const HostCall& c : env.host->calls) EXPECT_EQ(c.generation, 0u) << c.entry;
}

}  // namespace
}  // namespace vantry::testing
