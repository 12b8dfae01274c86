// Page sessions: handing out, connecting, releasing and closing pages.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "model/CallBuffers.h"
#include "core/ZeroedStorage.h"
#include "support/TestPlatform.h"

namespace vantry::testing {
namespace {

using Strings = std::vector<std::string>;

class PagesTest : public ::testing::Test {
protected:
    TestPlatform env;
    std::unique_ptr<DBInterface> db = std::make_unique<DBInterface>(env.platform());
    ScriptedHost& host = *env.host;

    PageTable& pages() { return DBInterfaceProbe::mutablePages(*db); }
    // Puts host handles on a page, as a first tag read does.
    void makeInUse(int16_t p) { holdCreatedTags(pages()[p], 1); }
};

TEST_F(PagesTest, NewObjectHasNoPagesAndEmptyTexts) {
    EXPECT_EQ(pages().count(), 0);
    EXPECT_EQ(db->GetLastErrMsg(), u"");
    EXPECT_EQ(db->ConnectString(), u"");
    EXPECT_EQ(db->CSLen(), 0);
    env.timers->tick();
    EXPECT_EQ(pages().count(), 0);
    EXPECT_TRUE(host.calls.empty());
}

// An object's tables come zero-filled from the allocator, not constructed: that is their
// initial state only while every member of them starts as zero bytes.
template <typename T>
void expectZeroedIsFresh() {
    ZeroedPtr<T> zeroed = makeZeroed<T>();
    auto fresh = std::make_unique<T>();  // value-initialized: members as declared, padding zero
    EXPECT_EQ(std::memcmp(zeroed.get(), fresh.get(), sizeof(T)), 0);
}

TEST(ZeroedTablesTest, ZeroBytesAreTheInitialStateOfTheTables) {
    expectZeroedIsFresh<PageTable>();
    expectZeroedIsFresh<CallBuffers>();
}

TEST_F(PagesTest, FirstNewPageConnectsPageZero) {
    db->DBConnect(u"plant=demo");
    EXPECT_EQ(db->NewPage(), 0);
    EXPECT_EQ(host.entries(), (Strings{"GetNodeNdx", "hciintr", "hchdele"}));
    const HostCall& open = host.last("hciintr");
    EXPECT_EQ(open.node, 1);
    EXPECT_EQ(open.in("connectLen"), 10);  // the connect string's length
    EXPECT_EQ(open.in("mode"), 81);  // the mode constant
    EXPECT_EQ(open.in("msgLen"), 0);   // message length before the call
    EXPECT_EQ(open.buffer("connect"), "plant=demo");
    EXPECT_EQ(host.last("hchdele").ins(), (NamedInts{{"count", 0}}));
    EXPECT_EQ(db->GetLastErrMsg(), u"Last Open OK");
    EXPECT_EQ(pages().count(), 1);
    EXPECT_TRUE(pages()[0].link.isOpen());
}

TEST_F(PagesTest, ReadyPageIsReusedWithoutHostCall) {
    ASSERT_EQ(db->NewPage(), 0);
    host.clearCalls();
    setIdleTicks(pages()[0], 7);
    setDetail(pages()[0], 1);
    EXPECT_EQ(db->NewPage(), 0);
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(pages()[0].link.idleTicks(), 0);
    EXPECT_EQ(pages()[0].link.detail(), 0);

    makeInUse(0);
    EXPECT_EQ(db->NewPage(), 1);
    EXPECT_EQ(pages().count(), 2);
}

TEST_F(PagesTest, ReuseChoosesTheHighestReadyPageAndResetsAll) {
    ASSERT_EQ(db->NewPage(), 0);
    makeInUse(0);
    ASSERT_EQ(db->NewPage(), 1);
    pages()[0].tags.forget();  // both Ready now
    setIdleTicks(pages()[0], 5);
    setIdleTicks(pages()[1], 6);
    EXPECT_EQ(db->NewPage(), 1);
    EXPECT_EQ(pages()[0].link.idleTicks(), 0);
    EXPECT_EQ(pages()[1].link.idleTicks(), 0);
}

TEST_F(PagesTest, ReconnectConnectsEveryClosedPageAndReturnsTheHighest) {
    for (int16_t k = 0; k < 4; ++k) {
        ASSERT_EQ(db->NewPage(), k);
        makeInUse(k);
    }
    db->DBClose(1);
    db->DBClose(2);
    pages()[1].tags.forget();
    pages()[2].tags.forget();
    host.clearCalls();
    EXPECT_EQ(db->NewPage(), 2);
    EXPECT_EQ(host.count("hciintr"), 2u);
    EXPECT_GT(pages()[1].link.node(), 0);
    EXPECT_GT(pages()[2].link.node(), 0);
    EXPECT_EQ(pages().count(), 4);
}

TEST_F(PagesTest, SixPagesInUseRefuseTheSeventh) {
    for (int16_t k = 0; k < 6; ++k) {
        ASSERT_EQ(db->NewPage(), k);
        makeInUse(k);
    }
    host.clearCalls();
    EXPECT_EQ(db->NewPage(), -1);
    EXPECT_EQ(db->GetLastErrMsg(), u"Too Many Open Pages");
    EXPECT_TRUE(host.calls.empty());
}

// Node 0 is no connection: nothing is ended for it.
TEST_F(PagesTest, NoNodeGivesMinusOneAndCallsNothingWithNodeZero) {
    host.on.GetNodeNdx = [] { return int16_t(0); };
    EXPECT_EQ(db->NewPage(), -1);
    EXPECT_EQ(db->GetLastErrMsg(), u"No Open Connections");
    EXPECT_EQ(host.entries(), (Strings{"GetNodeNdx"}));
    EXPECT_EQ(pages().count(), 0);
}

TEST_F(PagesTest, RefusedConnectionGivesUpTheNodeItEnded) {
    host.on.hciintr = [](char*, int32_t, int32_t*, char* msg, int16_t* msgLen, int32_t) {
        writeText(msg, 140, msgLen, "bad plant");
        return int16_t(7);
    };
    EXPECT_EQ(db->NewPage(), -7);
    EXPECT_EQ(db->GetLastErrMsg(), u"DoDBConnect - bad plant");
    EXPECT_EQ(host.entries(), (Strings{"GetNodeNdx", "hciintr", "hctintr"}));
    EXPECT_EQ(host.last("hctintr").node, 1);
    EXPECT_EQ(pages().count(), 0);
    // The library may hand node 1 to anyone now: the page no longer holds it.
    EXPECT_EQ(pages()[0].link.node(), 0);
    EXPECT_FALSE(pages()[0].link.isOpen());
}

TEST_F(PagesTest, MessageLengthAboveTheBufferGivesTheWholeBuffer) {
    host.on.hciintr = [](char* , int32_t, int32_t*, char* msg, int16_t* msgLen, int32_t) {
        std::fill(msg, msg + 140, 'x');
        *msgLen = 500;
        return int16_t(3);
    };
    EXPECT_EQ(db->NewPage(), -3);
    EXPECT_EQ(db->GetLastErrMsg(), u"DoDBConnect - " + BStr(140, u'x'));
}

TEST_F(PagesTest, FailedHandleCleanupEndsTheConnectionAndClosesTheFlag) {
    host.on.hchdele = [](int16_t*, int32_t) { return int16_t(-12); };
    EXPECT_EQ(db->NewPage(), -12);  // a negative status stays negative: never a page index
    EXPECT_EQ(db->GetLastErrMsg(), u"H_HDELE Sys Err -12");
    EXPECT_EQ(host.entries(), (Strings{"GetNodeNdx", "hciintr", "hchdele", "hctintr"}));
    EXPECT_FALSE(pages()[0].link.isOpen());  // a dead connection is never handed out again
    EXPECT_EQ(pages()[0].link.node(), 0);
}

// The library hands an ended node to the next page or object that asks: once a page has
// ended its node, none of its later calls (the script's DBClose, the timer, destruction)
// may reach it.
enum class Refusal { Connect, Cleanup };

class PagesRefusedTest : public PagesTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(PagesRefusedTest, AnEndedNodeIsNeverCalledAgain) {
    ASSERT_EQ(db->NewPage(), 0);
    makeInUse(0);
    ASSERT_EQ(db->NewPage(), 1);  // node 2
    ASSERT_EQ(db->DBClose(1), 0);
    ASSERT_EQ(pages().count(), 2);
    if (GetParam() == Refusal::Connect)
        host.on.hciintr = [](char*, int32_t, int32_t*, char*, int16_t*, int32_t) { return int16_t(4); };
    else
        host.on.hchdele = [](int16_t*, int32_t) { return int16_t(4); };
    EXPECT_EQ(db->NewPage(), -4);  // reconnecting page 1 on node 3, refused
    EXPECT_EQ(host.last("hctintr").node, 3);
    host.clearCalls();

    db->DBClose(1);
    for (int i = 0; i < 13; ++i) env.timers->tick();
    db.reset();
    for (const HostCall& c : host.calls) EXPECT_NE(c.node, 3) << c.entry;
}

INSTANTIATE_TEST_SUITE_P(Pages, PagesRefusedTest, ::testing::Values(Refusal::Connect, Refusal::Cleanup),
                         [](const ::testing::TestParamInfo<Refusal>& test) {
                             return test.param == Refusal::Connect ? "hciintr" : "hchdele";
                         });

TEST_F(PagesTest, ARefusedReconnectIsTriedAgainByTheNextNewPage) {
    ASSERT_EQ(db->NewPage(), 0);
    makeInUse(0);
    ASSERT_EQ(db->NewPage(), 1);
    db->DBClose(1);
    host.on.hciintr = [](char*, int32_t, int32_t*, char*, int16_t*, int32_t) { return int16_t(4); };
    EXPECT_EQ(db->NewPage(), -4);
    host.on.hciintr = [](char*, int32_t, int32_t*, char*, int16_t*, int32_t) { return int16_t(0); };
    EXPECT_EQ(db->NewPage(), 1);
    EXPECT_TRUE(pages()[1].link.isOpen());
    EXPECT_EQ(pages().count(), 2);
}

// A poll that finds the link cut leaves the page holding its node without a usable
// connection. Once the script gives the page back, the next NewPage ends that node once and
// connects the page afresh: round after round, the object never holds more nodes than pages.
TEST_F(PagesTest, APageWhoseLinkWasLostIsReconnectedByTheNextNewPage) {
    int16_t block = 0;
    host.on.quick_get_block = [&](int32_t) { return block; };
    std::set<int32_t> held;
    for (int round = 0; round < 7; ++round) {
        SCOPED_TRACE(round);
        block = 0;
        host.clearCalls();
        ASSERT_EQ(db->NewPage(), 0);
        if (round > 0) {
            EXPECT_EQ(host.entries(), (Strings{"hctintr", "GetNodeNdx", "hciintr", "hchdele"}));
            EXPECT_EQ(host.last("hctintr").node, round);  // the lost node, ended once
            held.erase(round);
        }
        held.insert(pages()[0].link.node());
        EXPECT_TRUE(pages()[0].link.isOpen());
        makeInUse(0);
        block = 1;
        EXPECT_EQ(db->NextUpdateNoWait(0), -1);
        EXPECT_EQ(db->PageDone(0), 0);
        EXPECT_EQ(held.size(), 1u);
        EXPECT_EQ(pages().count(), 1);
    }
    host.clearCalls();
    db.reset();
    EXPECT_EQ(host.entries(), (Strings{"hchdele", "hctintr"}));
    EXPECT_EQ(host.last("hctintr").node, 7);
}

// A reconnect scan that meets a refusal and a connection, in either order: the page that
// connected is handed out, and LastMsg tells the refusal.
class PagesMixedReconnectTest : public PagesTest, public ::testing::WithParamInterface<int16_t> {};

TEST_P(PagesMixedReconnectTest, TheConnectedPageIsHandedOutAndTheRefusalTold) {
    const int16_t refused = GetParam();
    const int16_t connected = refused == 1 ? 2 : 1;
    for (int16_t k = 0; k < 4; ++k) {
        ASSERT_EQ(db->NewPage(), k);  // node k + 1
        makeInUse(k);
    }
    for (int16_t k : std::initializer_list<int16_t>{1, 2}) {
        db->PageDone(k);
        db->DBClose(k);
    }
    const int32_t refusedNode = 4 + refused;  // pages 1 and 2 get nodes 5 and 6
    host.on.hciintr = [refusedNode](char*, int32_t, int32_t*, char* msg, int16_t* msgLen, int32_t node) {
        if (node != refusedNode) return int16_t(0);
        writeText(msg, 140, msgLen, "plant busy");
        return int16_t(7);
    };
    EXPECT_EQ(db->NewPage(), connected);
    EXPECT_EQ(db->GetLastErrMsg(), u"DoDBConnect - plant busy");
    EXPECT_TRUE(pages()[connected].link.isOpen());
    EXPECT_EQ(pages()[refused].link.node(), 0);  // ended, Closed for the next NewPage
    makeInUse(connected);
    host.on.hciintr = [](char*, int32_t, int32_t*, char*, int16_t*, int32_t) { return int16_t(0); };
    EXPECT_EQ(db->NewPage(), refused);
    EXPECT_EQ(db->GetLastErrMsg(), u"Last Open OK");
}

INSTANTIATE_TEST_SUITE_P(Pages, PagesMixedReconnectTest, ::testing::Values(int16_t(1), int16_t(2)),
                         [](const ::testing::TestParamInfo<int16_t>& test) {
                             return "Page" + std::to_string(test.param) + "Refused";
                         });

TEST_F(PagesTest, UserChangeGoesWithEveryNewConnection) {
    EXPECT_EQ(db->BeUser(u"PLANT", u"operator"), u"Set");
    ASSERT_EQ(db->NewPage(), 0);
    const HostCall& user = host.last("hcbeuser");
    EXPECT_EQ(user.ins(), (NamedInts{{"domainLen", 5}, {"userLen", 8}, {"msgLen", 0}}));
    EXPECT_EQ(user.buffer("domain"), "PLANT");
    EXPECT_EQ(user.buffer("user"), "operator");
    EXPECT_EQ(user.node, 1);
}

TEST_F(PagesTest, RefusedUserChangeStillGivesAUsablePage) {
    db->BeUser(u"D", u"u");
    host.on.hcbeuser = [](char*, int32_t*, char*, int32_t*, char* msg, int16_t* msgLen, int32_t) {
        writeText(msg, 140, msgLen, "no such user");
        return int16_t(4);
    };
    EXPECT_EQ(db->NewPage(), 0);
    EXPECT_EQ(db->GetLastErrMsg(), u"DoDBConnect BeUser- no such user");
    EXPECT_EQ(host.count("hctintr"), 0u);
    EXPECT_TRUE(pages()[0].link.isOpen());
}

// The opening and the user change of one attempt share the message buffer and its length: a
// refusal that writes nothing shows the opening's message.
TEST_F(PagesTest, UserChangeSharesTheOpeningsMessageAndLength) {
    db->BeUser(u"D", u"u");
    host.on.hciintr = [](char*, int32_t, int32_t*, char* msg, int16_t* msgLen, int32_t) {
        writeText(msg, 140, msgLen, "node 1 up");
        return int16_t(0);
    };
    host.on.hcbeuser = [](char*, int32_t*, char*, int32_t*, char*, int16_t*, int32_t) {
        return int16_t(4);
    };
    EXPECT_EQ(db->NewPage(), 0);
    const HostCall& user = host.last("hcbeuser");
    EXPECT_EQ(user.in("msgLen"), 9);
    EXPECT_EQ(user.buffer("msg").substr(0, 9), "node 1 up");
    EXPECT_EQ(user.address("msg"), host.last("hciintr").address("msg"));
    EXPECT_EQ(db->GetLastErrMsg(), u"DoDBConnect BeUser- node 1 up");

    // A second attempt starts with an empty buffer and length 0 again.
    makeInUse(0);
    host.on.hciintr = [](char*, int32_t, int32_t*, char*, int16_t*, int32_t) { return int16_t(0); };
    ASSERT_EQ(db->NewPage(), 1);
    EXPECT_EQ(host.last("hcbeuser").in("msgLen"), 0);
    EXPECT_EQ(db->GetLastErrMsg(), u"DoDBConnect BeUser- ");
}

TEST_F(PagesTest, EmptyUserNameMakesNoUserChange) {
    db->BeUser(u"D", u"");
    ASSERT_EQ(db->NewPage(), 0);
    EXPECT_EQ(host.count("hcbeuser"), 0u);
}

TEST_F(PagesTest, NegativeMessageLengthRaisesAfterTheBookkeeping) {
    db->BeUser(u"D", u"u");
    host.on.hcbeuser = [](char*, int32_t*, char*, int32_t*, char*, int16_t* msgLen, int32_t) {
        *msgLen = -1;
        return int16_t(4);
    };
    try {
        db->NewPage();
        FAIL() << "expected an automation error";
    } catch (const AutomationError& e) {
        EXPECT_EQ(e.code(), hresult::InvalidArg);
    }
    // The connection that was made is counted, so it is reused and closed in time.
    EXPECT_EQ(pages().count(), 1);
    host.on.hcbeuser = [](char*, int32_t*, char*, int32_t*, char*, int16_t*, int32_t) { return int16_t(0); };
    host.clearCalls();
    EXPECT_EQ(db->NewPage(), 0);
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(PagesTest, FaultAfterConnectingRaisesAfterTheBookkeeping) {
    for (const char* failing : {"hchdele", "hcbeuser"}) {
        SCOPED_TRACE(failing);
        db = std::make_unique<DBInterface>(env.platform());
        db->BeUser(u"D", u"u");
        bool thrown = false;
        host.beforeCall = [&](std::string_view entry) {
            if (entry == failing && !thrown) {
                thrown = true;
                throw AutomationError(hresult::FileNotFound, u"File not found: hostlink");
            }
        };
        EXPECT_THROW(db->NewPage(), AutomationError);
        EXPECT_EQ(pages().count(), 1);  // counted, so reused and closed in time
        host.clearCalls();
        EXPECT_EQ(db->NewPage(), 0);
        EXPECT_TRUE(host.calls.empty());
        host.beforeCall = nullptr;
    }
}

TEST_F(PagesTest, FaultInTheReconnectScanEndsItAtTheFaultingPage) {
    for (int16_t k = 0; k < 4; ++k) {
        ASSERT_EQ(db->NewPage(), k);
        makeInUse(k);
    }
    for (int16_t k : std::initializer_list<int16_t>{1, 2}) {  // closed, holding no host handles
        db->PageDone(k);
        db->DBClose(k);
    }
    db->BeUser(u"D", u"u");
    host.beforeCall = [&](std::string_view entry) {
        if (entry == "hcbeuser") throw AutomationError(hresult::FileNotFound, u"File not found: hostlink");
    };
    host.clearCalls();
    EXPECT_THROW(db->NewPage(), AutomationError);
    host.beforeCall = nullptr;
    // Page 1 was connected and counted; page 2, whose index nobody would receive, was not.
    EXPECT_EQ(host.count("GetNodeNdx"), 1u);
    EXPECT_TRUE(pages()[1].link.isOpen());
    EXPECT_EQ(pages()[2].link.node(), 0);
    EXPECT_EQ(db->NewPage(), 1);  // the open page is handed out as Ready
}

// DBClose gives the node up before the calls that end it, as every other ending does: a
// call that throws leaves the page Closed, to be connected afresh, never Open on a node that
// the library may already have handed to someone else.
TEST_F(PagesTest, DBCloseThatThrowsLeavesThePageClosed) {
    for (const char* failing : {"hchdele", "hctintr"}) {
        SCOPED_TRACE(failing);
        db = std::make_unique<DBInterface>(env.platform());
        ASSERT_EQ(db->NewPage(), 0);
        host.beforeCall = [&](std::string_view entry) {
            if (entry == failing) throw AutomationError(hresult::FileNotFound, u"File not found: hostlink");
        };
        EXPECT_THROW(db->DBClose(0), AutomationError);
        host.beforeCall = nullptr;
        EXPECT_EQ(pages()[0].link.node(), 0);
        EXPECT_EQ(pages()[0].link.state(), LinkState::Closed);
        host.clearCalls();
        EXPECT_EQ(db->NewPage(), 0);
        EXPECT_EQ(host.count("GetNodeNdx"), 1u) << "connected afresh";
    }
}

// A failure is negative whatever the sign of the host's status: a positive result is a page
// index that the script then uses.
class PagesStatusTest : public PagesTest, public ::testing::WithParamInterface<int16_t> {};

TEST_P(PagesStatusTest, FailuresAreNegativeForStatusesOfEitherSign) {
    const int16_t status = GetParam();
    // By value: the answers stay in the host until the fixture ends, after this body.
    host.on.hciintr = [status](char*, int32_t, int32_t*, char*, int16_t*, int32_t) { return status; };
    EXPECT_EQ(db->NewPage(), status > 0 ? -status : status);
    host.on.hciintr = [](char*, int32_t, int32_t*, char*, int16_t*, int32_t) { return int16_t(0); };
    ASSERT_EQ(db->NewPage(), 0);
    host.on.hchdele = [status](int16_t*, int32_t) { return status; };
    EXPECT_EQ(db->PageDone(0), status > 0 ? -status : status);
}

INSTANTIATE_TEST_SUITE_P(Pages, PagesStatusTest, ::testing::Values(int16_t(4), int16_t(-4), int16_t(-32768)),
                         [](const ::testing::TestParamInfo<int16_t>& test) {
                             return test.param < 0 ? "Minus" + std::to_string(-test.param)
                                                   : std::to_string(test.param);
                         });

TEST_F(PagesTest, PageDoneWhoseCleanupFailsEndsTheConnection) {
    ASSERT_EQ(db->NewPage(), 0);
    makeInUse(0);
    host.clearCalls();
    host.on.hchdele = [](int16_t*, int32_t) { return int16_t(9); };
    EXPECT_EQ(db->PageDone(0), -9);
    // The host may still hold the old handles, which new tags would be numbered after: the
    // page is not Ready, and its connection is ended.
    EXPECT_EQ(host.entries(), (Strings{"hchdele", "hctintr"}));
    EXPECT_EQ(host.last("hctintr").node, 1);
    EXPECT_FALSE(pages()[0].link.isOpen());
    EXPECT_EQ(pages()[0].link.node(), 0);

    host.on.hchdele = [](int16_t*, int32_t) { return int16_t(0); };
    host.clearCalls();
    EXPECT_EQ(db->NewPage(), 0);  // connected afresh
    EXPECT_EQ(host.entries(), (Strings{"GetNodeNdx", "hciintr", "hchdele"}));
    EXPECT_TRUE(pages()[0].link.isOpen());

    // A closed page holds no handles at the host: its tags are forgotten without a host
    // call, and that is no refusal.
    holdCreatedTags(pages()[0], 2);
    db->DBClose(0);
    host.on.hchdele = [](int16_t*, int32_t) { return int16_t(2); };
    host.clearCalls();
    EXPECT_EQ(db->PageDone(0), 0);
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(pages()[0].tags.count(), 0);
    EXPECT_EQ(pages()[0].tags.created(), 0);
}

// The table's answer for each page through its life, and a cleanup that the library breaks
// off (a throwing call) leaving the page neither Ready nor lost track of.
TEST_F(PagesTest, PageStatesFollowThePageThroughItsLife) {
    EXPECT_EQ(pages().state(0), PageState::Free);
    ASSERT_EQ(db->NewPage(), 0);
    EXPECT_EQ(pages().state(0), PageState::Ready);
    makeInUse(0);
    EXPECT_EQ(pages().state(0), PageState::InUse);
    EXPECT_EQ(db->PageDone(0), 0);
    EXPECT_EQ(pages().state(0), PageState::Ready);

    makeInUse(0);
    host.beforeCall = [](std::string_view entry) {
        if (entry == "hchdele") throw AutomationError(hresult::FileNotFound, u"File not found: hostlink");
    };
    EXPECT_THROW(db->PageDone(0), AutomationError);
    host.beforeCall = nullptr;
    EXPECT_EQ(pages().state(0), PageState::Closed);  // its node kept, to be ended first
    EXPECT_EQ(pages()[0].link.node(), 1);
    host.clearCalls();
    EXPECT_EQ(db->NewPage(), 0);
    EXPECT_EQ(host.entries(), (Strings{"hctintr", "GetNodeNdx", "hciintr", "hchdele"}));
    EXPECT_EQ(pages().state(0), PageState::Ready);

    db->DBClose(0);
    EXPECT_EQ(pages().state(0), PageState::Closed);
    EXPECT_EQ(pages().state(1), PageState::Free);
}

TEST_F(PagesTest, PageDoneForgetsTagsAndKeepsTheConnection) {
    ASSERT_EQ(db->NewPage(), 0);
    Page& page = pages()[0];
    holdCreatedTags(page, 3);
    queueUpdates(page, {2, 3});
    setDetail(page, 1);
    int16_t index = 0;
    EXPECT_EQ(db->HandleCnt(index), 3);
    host.clearCalls();
    EXPECT_EQ(db->PageDone(0), 0);
    EXPECT_EQ(host.entries(), (Strings{"hchdele"}));
    EXPECT_EQ(host.last("hchdele").in("count"), 0);
    EXPECT_EQ(db->HandleCnt(index), 0);
    EXPECT_EQ(page.tags.created(), 0);
    EXPECT_EQ(page.updates.count(), 0);
    EXPECT_EQ(page.link.detail(), 0);
    EXPECT_EQ(page.link.node(), 1);
    host.clearCalls();
    EXPECT_EQ(db->NewPage(), 0);
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(PagesTest, PageDoneReportsTheNegatedStatus) {
    ASSERT_EQ(db->NewPage(), 0);
    makeInUse(0);
    ASSERT_EQ(db->NewPage(), 1);
    makeInUse(1);
    ASSERT_EQ(db->NewPage(), 2);
    makeInUse(2);
    ASSERT_EQ(db->NewPage(), 3);
    EXPECT_EQ(db->PageDone(3), 3);
    host.on.hchdele = [](int16_t*, int32_t) { return int16_t(9); };
    EXPECT_EQ(db->PageDone(2), -9);
    EXPECT_EQ(pages()[2].tags.created(), 0);  // already emptied
}

TEST_F(PagesTest, BadIndicesChangeNothing) {
    for (int16_t bad : {int16_t(-32768), int16_t(-1), int16_t(6), int16_t(32767)}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(db->DBClose(bad), -1);
        EXPECT_EQ(db->PageDone(bad), -1);
        int16_t index = bad;
        EXPECT_EQ(db->HandleCnt(index), -1);
        EXPECT_EQ(index, bad);
    }
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(PagesTest, DBCloseEndsTheConnectionWhateverTheStatus) {
    ASSERT_EQ(db->NewPage(), 0);
    host.clearCalls();
    host.on.hctintr = [](int32_t) { return int16_t(5); };
    EXPECT_EQ(db->DBClose(0), 5);
    EXPECT_EQ(host.entries(), (Strings{"hchdele", "hctintr"}));
    EXPECT_EQ(pages()[0].link.node(), 0);
    EXPECT_FALSE(pages()[0].link.isOpen());
    // A page without a connection is closed already: no call with node 0, and 0.
    host.clearCalls();
    EXPECT_EQ(db->DBClose(0), 0);
    EXPECT_EQ(db->DBClose(3), 0);
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(PagesTest, ConnectStringIsStoredAsGiven) {
    EXPECT_EQ(db->DBConnect(u""), 0);
    ASSERT_EQ(db->NewPage(), 0);
    EXPECT_EQ(host.last("hciintr").in("connectLen"), 0);
    BStr text(25, u'c');
    EXPECT_EQ(db->DBConnect(text), 0);
    EXPECT_EQ(db->ConnectString(), text);
    EXPECT_EQ(db->CSLen(), 25);
    EXPECT_EQ(db->DBConnect(BStr(40000, u'x')), 0);
    EXPECT_EQ(db->CSLen(), 32767);  // saturates where 16 bits end
}

TEST_F(PagesTest, DestructionClosesOnlyConnectedPagesBelowTheCount) {
    for (int16_t k = 0; k < 3; ++k) {
        ASSERT_EQ(db->NewPage(), k);
        makeInUse(k);
    }
    db->DBClose(1);
    pages()[4].link.take(9, 0);  // outside the count: never looked at
    host.clearCalls();
    db.reset();
    EXPECT_EQ(host.entries(), (Strings{"hchdele", "hctintr", "hchdele", "hctintr"}));
    EXPECT_EQ(host.calls[1].node, 1);
    EXPECT_EQ(host.calls[3].node, 3);
}

TEST_F(PagesTest, MissingLibraryRaisesAndALaterCallTriesAgain) {
    bool missing = true;
    host.beforeCall = [&](std::string_view) {
        if (missing) throw AutomationError(hresult::FileNotFound, u"File not found: hostlink");
    };
    EXPECT_THROW(db->NewPage(), AutomationError);
    EXPECT_EQ(pages().count(), 0);
    missing = false;
    EXPECT_EQ(db->NewPage(), 0);
    host.beforeCall = nullptr;  // `missing` goes out of scope before the object does
}

TEST_F(PagesTest, LastComMsgIsTheLibrarysOwn) {
    host.lastComMsg = "link up";
    EXPECT_EQ(db->LastComMsg(), u"link up");
    EXPECT_EQ(host.last("GetLastComMsg").in("msgLen"), 0);
    host.lastComMsg.clear();
    EXPECT_EQ(db->LastComMsg(), u"");
    host.on.GetLastComMsg = [](char*, int16_t* msgLen) {
        *msgLen = -5;
        return int16_t(0);
    };
    EXPECT_THROW(db->LastComMsg(), AutomationError);
    EXPECT_EQ(db->Test(), u"Functional test verified.");  // still usable
}

TEST_F(PagesTest, DiagnosticsDoNothing) {
    db->DebugPrint(u"x");
    db->DebugMessage(BStr());
    db->DebugAssert(Variant(false));
    db->DebugAssert(Variant::null());
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(db->Test(), u"Functional test verified.");
}

}  // namespace
}  // namespace vantry::testing
