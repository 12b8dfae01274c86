// Connections: connect options, handing out nodes, handle numbering, users, armed
// failures, the clock and HSleep.
#include <chrono>
#include <string>
#include <thread>

#include "hostsim_fixture.h"

namespace hostsim::testing {
namespace {

using ConnectOptionsTest = HostSimTest;

// Each row uses a node of its own and ends it in the same pass. The hctintr check holds for
// refused rows too, because a refused connect leaves its node handed out.
TEST_F(ConnectOptionsTest, AcceptsGoodSettingsAndExplainsBadOnes) {
    struct Case {
        const char* options;
        int16_t status;
        // Only a fragment of the message. An accepted row leaves it empty, and an empty string is
        // found at position 0 of whatever the host said, so for those rows the status is the real
        // check.
        const char* message;  // expected in the refusal
    };
    // Ranges are probed at and just past their ends: loops 999 passes while 0 and 1000 fail, and
    // seed 4294967295 is the largest unsigned 32-bit value. The third row mixes case, blanks and
    // an empty pair between two semicolons. The last one shows that keys are compared without
    // case, yet the message repeats the key as it was typed.
    const Case cases[] = {
        {"", 0, ""},
        {"plant=demo;loops=40;seed=7", 0, ""},
        {" PLANT = Demo ; Loops=12;; scan=250; ", 0, ""},
        {"loops=999;seed=4294967295;scan=60000", 0, ""},
        {"plant=pilot", HOSTSIM_BAD_CONNECT, "Unknown plant 'pilot'"},
        {"loops=0", HOSTSIM_BAD_CONNECT, "Bad value '0' for loops: expected 1 to 999"},
        {"loops=1000", HOSTSIM_BAD_CONNECT, "Bad value '1000' for loops"},
        {"loops=12x", HOSTSIM_BAD_CONNECT, "Bad value '12x' for loops"},
        {"seed=-1", HOSTSIM_BAD_CONNECT, "Bad value '-1' for seed"},
        {"scan=99", HOSTSIM_BAD_CONNECT, "Bad value '99' for scan: expected 100 to 60000"},
        {"desc=600", 0, ""},
        {"desc=0", HOSTSIM_BAD_CONNECT, "Bad value '0' for desc: expected 1 to 600"},
        {"desc=601", HOSTSIM_BAD_CONNECT, "Bad value '601' for desc"},
        {"Colour=red", HOSTSIM_BAD_CONNECT, "Unknown connect option 'Colour'"},
        {"loops", HOSTSIM_BAD_CONNECT, "Connect option 'loops' has no value"},
        {"loops=4;LOOPS=5", HOSTSIM_BAD_CONNECT, "Connect option 'LOOPS' is given twice"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        int32_t node = GetNodeNdx();
        std::string message;
        EXPECT_EQ(tryConnect(node, c.options, &message), c.status);
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        EXPECT_EQ(hctintr(node), 0);
    }
}

TEST_F(ConnectOptionsTest, AMessageAboutALongOptionStaysInsideTheBuffer) {
    int32_t node = GetNodeNdx();
    std::string message;
    // The 500-character key alone is longer than the 140-byte message buffer, so the host has to
    // shorten the text. The guard check inside tryConnect would show a write past the end.
    EXPECT_EQ(tryConnect(node, std::string(500, 'k') + "=1", &message), HOSTSIM_BAD_CONNECT);
    EXPECT_LE(message.size(), 140u);
    // Searching backwards from position 0 can match only at the front, so a result of 0 means that
    // the message starts with this text.
    EXPECT_EQ(message.rfind("Unknown connect option 'kkk", 0), 0u) << message;
}

TEST_F(ConnectOptionsTest, ARefusedConnectionKeepsItsNodeUntilItIsEnded) {
    int32_t node = GetNodeNdx();
    EXPECT_EQ(tryConnect(node, "loops=x"), HOSTSIM_BAD_CONNECT);
    EXPECT_EQ(hostsim_nodes_in_use(), 1);
    // A count of 0 asks for all handles to be deleted and is valid on a connected node, so the
    // status here comes from the missing connection and not from the count.
    int16_t none = 0;
    EXPECT_EQ(hchdele(&none, node), HOSTSIM_NOT_CONNECTED);
    EXPECT_EQ(hctintr(node), 0);
    EXPECT_EQ(hostsim_nodes_in_use(), 0);
}

using NodesTest = HostSimTest;

// Nodes count from 1, which leaves 0 free to mean that none could be handed out.
TEST_F(NodesTest, HandsOutFreeNodesUntilNoneIsLeft) {
    ASSERT_EQ(hostsim_set_node_limit(3), 0);
    EXPECT_EQ(GetNodeNdx(), 1);
    EXPECT_EQ(GetNodeNdx(), 2);
    EXPECT_EQ(GetNodeNdx(), 3);
    EXPECT_EQ(GetNodeNdx(), 0);
    EXPECT_EQ(lastMessage(), "GetNodeNdx: all 3 nodes are in use");
    // Ending node 2 opens the one gap among the three, so the next request has to return 2 again.
    EXPECT_EQ(hctintr(2), 0);
    EXPECT_EQ(GetNodeNdx(), 2);
    EXPECT_EQ(hostsim_set_node_limit(0), -1);
    EXPECT_EQ(hostsim_set_node_limit(257), -1);
}

TEST_F(NodesTest, RefusesNodesThatAreNotHandedOutOrConnected) {
    EXPECT_EQ(tryConnect(5, ""), HOSTSIM_NOT_CONNECTED);
    EXPECT_EQ(hctintr(0), HOSTSIM_NOT_CONNECTED);
    int32_t node = connect();
    EXPECT_EQ(tryConnect(node, ""), HOSTSIM_ALREADY_CONNECTED);
    EXPECT_EQ(hctintr(node), 0);
    // The first hctintr gave the node back, so ending it twice is an error, the same one as for a
    // node that was never handed out.
    EXPECT_EQ(hctintr(node), HOSTSIM_NOT_CONNECTED);
    EXPECT_EQ(quick_get_block(node), HOSTSIM_NOT_CONNECTED);
}

// Handle numbers stay dense. With handles 1 to 3, deleting one removes number 3, and the next
// handle created takes 3 again. After all are deleted, numbering starts at 1.
TEST_F(NodesTest, NumbersHandlesInCreationOrderAndRestartsAfterDeletingThemAll) {
    int32_t node = connect();
    createNamed(node, {"FIC101.DESC", "TIC102.DESC", "LIC103.DESC"});
    EXPECT_EQ(text(node, 1), "Flow, reactor R-1 feed");
    EXPECT_EQ(text(node, 3), "Level, column C-2 bottom");

    int16_t newest = 1;
    EXPECT_EQ(hchdele(&newest, node), 0);  // a count deletes the newest handles
    EXPECT_EQ(put(node, 3, "x").status, HOSTSIM_BAD_HANDLE);
    createNamed(node, {"PIC104.DESC"});
    EXPECT_EQ(text(node, 3), "Pressure, column C-2 top");

    // Zero stands for every handle, not for none.
    int16_t all = 0;
    EXPECT_EQ(hchdele(&all, node), 0);
    EXPECT_EQ(put(node, 1, "x").status, HOSTSIM_BAD_HANDLE);
    createNamed(node, {"LIC103.DESC"});
    EXPECT_EQ(text(node, 1), "Level, column C-2 bottom");

    // One handle is left at this point, so a count of 2 asks for more than the connection holds
    // and is refused.
    int16_t tooMany = 2;
    EXPECT_EQ(hchdele(&tooMany, node), HOSTSIM_BAD_ARGUMENT);
}

TEST_F(NodesTest, RunsAConnectionUnderAWellFormedUser) {
    int32_t node = connect();
    // The strings come in by value because their buffers are passed on as writable pointers, and
    // the lengths go by address.
    auto beUser = [&](std::string domain, std::string user, std::string* message) {
        int32_t domainLen = static_cast<int32_t>(domain.size()), userLen = static_cast<int32_t>(user.size());
        int16_t msgLen = 0;
        GuardedBuffer msg(140);
        int16_t status = hcbeuser(domain.data(), &domainLen, user.data(), &userLen, msg.data(), &msgLen, node);
        EXPECT_TRUE(msg.guardIntact());
        *message = msg.text(msgLen);
        return status;
    };
    std::string message;
    EXPECT_EQ(beUser("PLANT", "operator1", &message), 0);
    EXPECT_EQ(message, "");
    // The node number is written out as 1 because SetUp resets the library and this is the first
    // node taken.
    EXPECT_EQ(lastMessage(), "Node 1 works as PLANT\\operator1");
    EXPECT_EQ(beUser("", "a b", &message), HOSTSIM_USER_REFUSED);
    EXPECT_EQ(message, "User 'a b' in domain '' is not a name the host accepts");
    EXPECT_EQ(beUser("", "", &message), HOSTSIM_USER_REFUSED);
    EXPECT_EQ(beUser("PLANT", std::string(300, 'u'), &message), HOSTSIM_USER_REFUSED);
    EXPECT_LE(message.size(), 140u);
}

TEST_F(NodesTest, AnArmedFailureAnswersTheNextCallOnlyAndTouchesNothing) {
    int32_t node = connect();
    createNamed(node, {"FIC101.SP"});
    ASSERT_EQ(hostsim_fail_next("hcgetre", 300), 0);
    int16_t count = 1, handle = 1;
    // The marker -7 lies outside the 0 to 250 that FIC101.SP accepts, so it cannot be mistaken for
    // a value read from the host.
    double value = -7;
    EXPECT_EQ(hcgetre(&count, &handle, &value, node), 300);
    EXPECT_EQ(value, -7);
    EXPECT_EQ(lastMessage(), "hcgetre: failed on request with status 300");
    EXPECT_EQ(hcgetre(&count, &handle, &value, node), 0);
    EXPECT_NE(value, -7);

    EXPECT_EQ(hostsim_call_count("hcgetre"), 2);  // the failed call counts too
    EXPECT_EQ(hostsim_call_count("hcnosuch"), -1);

    // For GetNodeNdx the armed number is the return value itself, so arming 0 imitates a host with
    // no node left although many are free.
    ASSERT_EQ(hostsim_fail_next("GetNodeNdx", 0), 0);
    EXPECT_EQ(GetNodeNdx(), 0);
    EXPECT_EQ(hostsim_fail_next("hcnosuch", 1), -1);
    EXPECT_EQ(hostsim_fail_next(nullptr, 1), -1);
}

TEST_F(NodesTest, AFailureArmedAfterSomePassesAnswersThatCallOnly) {
    int32_t node = connect();
    createNamed(node, {"FIC101.SP"});
    ASSERT_EQ(hostsim_fail_after("hcgetre", 2, 5), 0);
    int16_t count = 1, handle = 1;
    double value = 0;
    // With 2 passes armed, calls one and two succeed, the third returns 5, and the fourth succeeds
    // again because the failure is used up.
    for (int expected : {0, 0, 5, 0}) EXPECT_EQ(hcgetre(&count, &handle, &value, node), expected);
    EXPECT_EQ(hostsim_fail_after("hcgetre", -1, 5), -1);
    EXPECT_EQ(hostsim_fail_after("hcnosuch", 0, 5), -1);
}

TEST_F(NodesTest, EachThreadReadsTheLastMessageOfItsOwnCalls) {
    int32_t node = connect();
    std::string mine = lastMessage();
    // Eight loops, the fixture's default, with five tags each make the 40 tags.
    EXPECT_EQ(mine, "Node " + std::to_string(node) + " connected to plant demo: 8 loops, 40 tags");
    std::string before, after;
    // The lambda writes the captured strings on the other thread. Joining before they are read is
    // what makes that access ordered.
    std::thread([&] {
        before = lastMessage();  // nothing yet on this thread
        EXPECT_EQ(hctintr(77), HOSTSIM_NOT_CONNECTED);
        after = lastMessage();
    }).join();
    EXPECT_EQ(before, "");
    EXPECT_EQ(after, "hctintr: node 77 is not in use");
    EXPECT_EQ(lastMessage(), mine);
    hostsim_reset();
    EXPECT_EQ(lastMessage(), "");
}

TEST_F(NodesTest, NullBuffersAndNegativeLengthsAreRefused) {
    int32_t node = connect();
    int16_t msgLen = 0, nameLen = -1;
    char name[] = "FIC101.PV";
    GuardedBuffer msg(255);
    TagId id{};
    EXPECT_EQ(hcnm2id(name, &nameLen, msg.data(), &msgLen, id.data(), node), HOSTSIM_BAD_ARGUMENT);
    EXPECT_EQ(hcnm2id(name, nullptr, msg.data(), &msgLen, id.data(), node), HOSTSIM_BAD_ARGUMENT);
    EXPECT_EQ(GetLastComMsg(nullptr, &msgLen), HOSTSIM_BAD_ARGUMENT);
    int32_t mode = 81;
    // A fresh node is passed so that the null connect string is the reason for the refusal, not a
    // node in the wrong state.
    EXPECT_EQ(hciintr(nullptr, 4, &mode, msg.data(), &msgLen, GetNodeNdx()), HOSTSIM_BAD_ARGUMENT);
    int32_t negative = -1;
    EXPECT_EQ(HSleep(&negative), HOSTSIM_BAD_ARGUMENT);
    EXPECT_EQ(HSleep(nullptr), HOSTSIM_BAD_ARGUMENT);
}

using ClockTest = HostSimTest;

TEST_F(ClockTest, FreezesStepsAndRuns) {
    int64_t start = hostsim_clock_ms();
    hostsim_step_clock(2500);
    EXPECT_EQ(hostsim_clock_ms(), start + 2500);
    // Up to here the clock was frozen and could be compared exactly. Once it runs, only a lower
    // bound holds: 2500 stepped plus 30 slept gives at least 2530. Instant sleep must be off too,
    // or the 30 ms would not pass.
    hostsim_freeze_clock(0);
    hostsim_instant_sleep(0);
    int32_t pause = 30;
    EXPECT_EQ(HSleep(&pause), 0);
    EXPECT_GE(hostsim_clock_ms(), start + 2530);
}

// Measured with the steady clock, which adjustments of the system time do not move. The second
// limit is wide on purpose: a 60-second pause that ends within 30 seconds cannot have been slept,
// even on a slow machine.
TEST_F(ClockTest, HSleepSleepsForRealUnlessToldToReturnAtOnce) {
    using Clock = std::chrono::steady_clock;
    hostsim_instant_sleep(0);
    auto before = Clock::now();
    int32_t pause = 40;
    EXPECT_EQ(HSleep(&pause), 0);
    EXPECT_GE(Clock::now() - before, std::chrono::milliseconds(40));

    hostsim_instant_sleep(1);
    before = Clock::now();
    pause = 60000;
    EXPECT_EQ(HSleep(&pause), 0);
    EXPECT_LT(Clock::now() - before, std::chrono::seconds(30));
}

}  // namespace
}  // namespace hostsim::testing
