// A host bridge started afresh numbers its nodes anew, so a page whose node came from the
// bridge that was killed must never reach the new one: under wine64, through the process's
// bridge, each answer checked against the simulator that the new bridge has loaded.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "automation/AutomationError.h"
#include "core/DBInterface.h"
#include "hostsim.h"
#include "platform/win32/BridgedHostLink.h"

namespace vantry {
namespace {

std::string narrow(const BStr& text) { return std::string(text.begin(), text.end()); }

void killProcessBridge() {
    const uint32_t id = BridgedHostLink::bridgeProcessId(*BridgedHostLink::processBridge());
    ASSERT_NE(id, 0u);
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id);
    ASSERT_NE(process, nullptr);
    TerminateProcess(process, 9);
    WaitForSingleObject(process, 5000);
    CloseHandle(process);
}

// The host calls that reach the simulator's connections, counted by the simulator.
long nodeCalls() {
    long n = 0;
    for (const char* entry : {"hcgetas", "hcgetre", "hcputas", "hcnm2id", "hchcrea", "hchdele",
                              "hctintr", "quick_get_block", "WaitDone", "hcqupdt", "hchndnl"})
        n += hostsim_call_count(entry);
    return n;
}

// The value of a number tag in the plant of `node`, and a page's answer for it, as numbers.
double truth(int32_t node, const char* tag) {
    char text[256] = {};
    double number = -1e300;
    EXPECT_EQ(hostsim_tag_value(node, tag, text, sizeof text, &number), 1) << tag;
    return number;
}
double shown(const BStr& value) {
    const std::string text = narrow(value);
    char* end = nullptr;
    const double number = std::strtod(text.c_str(), &end);
    EXPECT_TRUE(!text.empty() && *end == '\0') << text;
    return number;
}

TEST(ReplacedBridge, APageOfAKilledBridgeNeverShowsNorEndsAnotherObjectsConnection) {
    const BStr connect = u"plant=demo;loops=4;scan=60000";
    DBInterface a;
    ASSERT_EQ(a.DBConnect(connect), 0);
    ASSERT_EQ(a.NewPage(), 0) << narrow(a.GetLastErrMsg());
    ASSERT_EQ(a.AddTagName(u"FIC101.PV", 0, 2, 0), 1);
    ASSERT_NE(a.GetTag(1, 0).substr(0, 1), u"%");

    killProcessBridge();
    DBInterface b;
    ASSERT_EQ(b.DBConnect(connect), 0);
    // The first call finds the bridge gone; the next starts a fresh one, whose first node is
    // the one A's page holds.
    try {
        b.NewPage();
        ADD_FAILURE() << "the lost bridge was not reported";
    } catch (const AutomationError& e) {
        EXPECT_EQ(e.code(), hresult::BridgeLost);
    }
    ASSERT_EQ(b.NewPage(), 0) << narrow(b.GetLastErrMsg());
    hostsim_freeze_clock(1);
    ASSERT_EQ(b.AddTagName(u"TIC102.PV", 0, 2, 0), 1);
    const BStr bValue = b.GetTag(1, 0);
    ASSERT_EQ(hostsim_nodes_in_use(), 1);
    char name[64] = {};
    ASSERT_EQ(hostsim_handle_tag(1, 1, name, sizeof name), 1);
    ASSERT_EQ(std::string(name), "TIC102.PV");  // B's connection is node 1
    ASSERT_NEAR(shown(bValue), truth(1, "TIC102.PV"), 1e-6);

    // A's page is lost: its reads answer a link failure and reach nothing.
    const long before = nodeCalls();
    for (int i = 0; i < 3; ++i) {
        const BStr value = a.GetTag(1, 0);
        EXPECT_EQ(value.substr(0, 1), u"%") << narrow(value);
        EXPECT_NE(value, bValue);
    }
    EXPECT_EQ(a.NextUpdateNoWait(0), -1);
    EXPECT_EQ(a.PutTag(u"50", 1, 0).substr(0, 1), u"%");
    EXPECT_NEAR(shown(b.GetTag(1, 0)), truth(1, "TIC102.PV"), 1e-6);  // not written
    // Closing it ends nothing at the new bridge: B's connection and its handle stay.
    a.DBClose(0);
    EXPECT_EQ(nodeCalls(), before);
    EXPECT_EQ(hostsim_nodes_in_use(), 1);
    EXPECT_EQ(hostsim_handle_count(1), 1);
    EXPECT_NEAR(shown(b.GetTag(1, 0)), truth(1, "TIC102.PV"), 1e-6);

    // Given back, A's page is connected afresh by NewPage, on a node of the new bridge.
    ASSERT_EQ(a.PageDone(0), 0);
    ASSERT_EQ(a.NewPage(), 0) << narrow(a.GetLastErrMsg());
    ASSERT_EQ(hostsim_nodes_in_use(), 2);
    ASSERT_EQ(a.AddTagName(u"FIC101.PV", 0, 2, 0), 1);
    EXPECT_NEAR(shown(a.GetTag(1, 0)), truth(2, "FIC101.PV"), 1e-6);
    ASSERT_EQ(hostsim_handle_tag(2, 1, name, sizeof name), 1);
    EXPECT_EQ(std::string(name), "FIC101.PV");
    EXPECT_NEAR(shown(b.GetTag(1, 0)), truth(1, "TIC102.PV"), 1e-6);
    hostsim_freeze_clock(0);
}

// A call held to one bridge never reaches the next, even when the bridge was replaced after
// the caller looked at it: the link refuses it.
TEST(ReplacedBridge, ACallHeldToABridgeThatWasReplacedIsRefused) {
    BridgedHostLink held;
    ASSERT_GT(held.GetNodeNdx(), 0);
    const uint32_t first = held.generation();
    held.expectGeneration(first);
    killProcessBridge();
    // Another object's call finds the bridge gone, and the next starts a fresh one.
    BridgedHostLink other;
    EXPECT_THROW(other.GetNodeNdx(), AutomationError);
    ASSERT_GT(other.GetNodeNdx(), 0);
    EXPECT_NE(held.generation(), first);

    const long asked = hostsim_call_count("GetNodeNdx");
    try {
        held.GetNodeNdx();
        ADD_FAILURE() << "a call held to the old bridge reached the new one";
    } catch (const AutomationError& e) {
        EXPECT_EQ(e.code(), hresult::BridgeLost);
        EXPECT_EQ(narrow(e.description()), "The host bridge VantryBridge.exe was started afresh");
    }
    EXPECT_EQ(hostsim_call_count("GetNodeNdx"), asked);
    EXPECT_EQ(held.expectGeneration(0), first);
    EXPECT_GT(held.GetNodeNdx(), 0);  // held to none, it reaches the new bridge
}

}  // namespace
}  // namespace vantry
