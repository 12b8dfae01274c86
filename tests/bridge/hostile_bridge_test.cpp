// The host bridge under a hostile host library (hostile/hostile_host.cpp, the hostlink.dll
// beside this program's own bridge): whatever the library writes into the shared frames, and
// whenever, the worker never crashes and never writes outside its own buffers; a call answers
// the library's "steady", or fails with 49 (the library wrote outside a buffer) or 462 (the
// bridge ended, hung or answered what no call answers, and was stopped).
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "automation/AutomationError.h"
#include "platform/win32/BridgedHostLink.h"

namespace vantry {
namespace {

std::string narrow(const BStr& text) { return std::string(text.begin(), text.end()); }

constexpr unsigned char kCanary = 0x5A;

// A message buffer of the entry's 1000 bytes and its length, each followed by room the call
// must never touch.
struct Guarded {
    char msg[1000];
    std::array<unsigned char, 8192> afterMsg;
    int16_t msgLen;
    std::array<unsigned char, 64> afterLen;

    Guarded() {
        std::fill(std::begin(msg), std::end(msg), 0);
        afterMsg.fill(kCanary);
        msgLen = 0;
        afterLen.fill(kCanary);
    }
    bool untouchedAround() const {
        auto clean = [](const auto& room) {
            return std::all_of(room.begin(), room.end(),
                               [](unsigned char b) { return b == kCanary; });
        };
        return clean(afterMsg) && clean(afterLen);
    }
};

struct Outcome {
    HResult code = 0;  // 0: the call answered
    std::string text;  // its message, or the error's description
};

// Arms this thread's act in the bridge, then makes the call it acts on.
Outcome attacked(BridgedHostLink& link, const std::string& act, Guarded& buffers) {
    try {
        std::string connect = "act=" + act;
        int32_t mode = 81;
        char msg[141] = {};
        int16_t msgLen = 0;
        link.hciintr(connect.data(), static_cast<int32_t>(connect.size()), &mode, msg, &msgLen, 1);
        link.GetLastComMsg(buffers.msg, &buffers.msgLen);
        const auto n = static_cast<size_t>(std::clamp<int16_t>(buffers.msgLen, 0, 1000));
        return Outcome{0, std::string(buffers.msg, n)};
    } catch (const AutomationError& e) {
        return Outcome{e.code(), narrow(e.description())};
    }
}

// A bridge of its own; a call it does not answer within `timeoutMs` stops it.
std::shared_ptr<HostBridge> bridgeOfItsOwn(uint32_t timeoutMs = 30000) {
    return BridgedHostLink::privateBridge(BridgeOptions{hostBridgePath(), timeoutMs});
}

bool isAnAnswer(HResult code) {
    return code == 0 || code == hresult::BufferOverrun || code == hresult::BridgeLost;
}

TEST(HostileHost, EveryAttackOnACallGivesItsErrorAndLeavesTheWorkerWhole) {
    struct Case {
        const char* act;
        HResult code;
        const char* text;
    };
    const Case cases[] = {
        {"steady", 0, "steady"},
        {"past/100", hresult::BufferOverrun, "hostlink wrote past a buffer in GetLastComMsg"},
        // Past the frame, into the page after it: the bridge faults and ends.
        {"past/300000", hresult::BridgeLost,
         "The host bridge VantryBridge.exe ended during the call of GetLastComMsg"},
        {"before/800", hresult::BufferOverrun,
         "hostlink wrote over the call's records in GetLastComMsg"},
        {"before/8192", hresult::BridgeLost,
         "The host bridge VantryBridge.exe ended during the call of GetLastComMsg"},
        // Records that say 6000 bytes elsewhere: the worker copies by its own.
        {"records", hresult::BufferOverrun,
         "hostlink wrote over the call's records in GetLastComMsg"},
        {"fault", hresult::BufferOverrun,
         "hostlink wrote over the call's records in GetLastComMsg"},
        {"hang", hresult::BridgeLost,
         "The host bridge VantryBridge.exe did not answer the call of GetLastComMsg within 3 "
         "seconds and was stopped"},
        {"crash", hresult::BridgeLost,
         "The host bridge VantryBridge.exe ended during the call of GetLastComMsg"},
        {"exit", hresult::BridgeLost,
         "The host bridge VantryBridge.exe ended during the call of GetLastComMsg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.act);
        const bool hangs = std::string(c.act) == "hang";
        auto bridge = bridgeOfItsOwn(hangs ? 3000 : 30000);
        BridgedHostLink link(bridge);
        Guarded started;  // the bridge runs before the timeout counts
        ASSERT_EQ(attacked(link, "steady", started).text, "steady");
        Guarded buffers;
        const Outcome outcome = attacked(link, c.act, buffers);
        EXPECT_EQ(outcome.code, c.code) << outcome.text;
        EXPECT_EQ(outcome.text, c.text);
        EXPECT_TRUE(buffers.untouchedAround());
        // Whatever happened, the next call of the same object answers.
        Guarded next;
        EXPECT_EQ(attacked(link, "steady", next).text, "steady");
    }
}

// A library thread that keeps writing garbage over the frame's records and buffers while the
// worker reads the answer and makes its next calls.
TEST(HostileHost, ALibraryRacingTheWorkerOverTheFrameNeverGetsOutsideItsBuffers) {
    auto bridge = bridgeOfItsOwn();
    BridgedHostLink link(bridge);
    for (int round = 0; round < 40; ++round) {
        Guarded buffers;
        const Outcome outcome = attacked(link, "race/30", buffers);
        ASSERT_TRUE(buffers.untouchedAround()) << "round " << round;
        ASSERT_TRUE(isAnAnswer(outcome.code))
            << "round " << round << ": " << std::hex << outcome.code << " " << outcome.text;
    }
    // Once the last scribbler is done, the object's calls answer again.
    Outcome last;
    for (int attempt = 0; attempt < 100 && last.text != "steady"; ++attempt) {
        Sleep(50);
        Guarded next;
        last = attacked(link, "steady", next);
        ASSERT_TRUE(isAnAnswer(last.code)) << std::hex << last.code << " " << last.text;
        ASSERT_TRUE(next.untouchedAround());
    }
    EXPECT_EQ(last.text, "steady");
}

// One thread's call writes far past its buffer while another thread's call is under way: the
// overrun ends the bridge (both calls fail) instead of changing the other thread's answer.
TEST(HostileHost, AnOverrunOfOneThreadsCallNeverChangesAnotherThreadsAnswer) {
    auto bridge = bridgeOfItsOwn();
    BridgedHostLink overrunning(bridge), other(bridge);
    Outcome first, second;
    std::atomic<bool> firstHasSlot{false}, secondCalling{false};
    // The overrunning thread takes its slot first, so that the other's lies after it.
    std::thread a([&] {
        overrunning.GetNodeNdx();
        firstHasSlot = true;
        while (!secondCalling) std::this_thread::yield();
        Sleep(300);  // the other call is inside the library
        Guarded buffers;
        first = attacked(overrunning, "past/300000", buffers);
    });
    std::thread b([&] {
        while (!firstHasSlot) std::this_thread::yield();
        other.GetNodeNdx();
        secondCalling = true;
        Guarded buffers;
        second = attacked(other, "slow/1500", buffers);
    });
    a.join();
    b.join();
    EXPECT_EQ(first.code, hresult::BridgeLost) << first.text;
    EXPECT_TRUE(second.code == hresult::BridgeLost || (second.code == 0 && second.text == "steady"))
        << std::hex << second.code << " " << second.text;
}

// The id of the calling thread's impersonation token, as the host library tells it.
std::string threadTokenText() {
    HANDLE token = nullptr;
    if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token)) return "none";
    TOKEN_STATISTICS statistics{};
    DWORD size = 0;
    GetTokenInformation(token, TokenStatistics, &statistics, sizeof statistics, &size);
    CloseHandle(token);
    return "token " + std::to_string(statistics.TokenId.HighPart) + ":" +
           std::to_string(statistics.TokenId.LowPart);
}

// A call through the bridge runs under the calling thread's impersonation, as a call in
// process does: the same token over several calls, a new one once the thread takes another,
// and the bridge's own identity again once the thread reverts; whether the calls come inside
// member calls of an object (where the token is looked at once per member call) or not.
TEST(BridgedIdentity, EachCallRunsUnderTheCallingThreadsTokenOfTheMoment) {
    for (const bool inMemberCalls : {false, true}) {
        SCOPED_TRACE(inMemberCalls ? "inside member calls" : "outside member calls");
        auto bridge = bridgeOfItsOwn();
        BridgedHostLink link(bridge);
        std::thread([&] {
            // The token the calls of one member call ran under, each call's own.
            auto identity = [&] {
                if (inMemberCalls) link.memberCallChanged(true);
                Guarded first, second;
                std::string seen = attacked(link, "identity", first).text;
                seen += " / " + attacked(link, "identity", second).text;
                if (inMemberCalls) link.memberCallChanged(false);
                return seen;
            };
            EXPECT_EQ(identity(), "none / none");
            ASSERT_TRUE(ImpersonateSelf(SecurityImpersonation));
            const std::string first = threadTokenText();
            ASSERT_NE(first, "none");
            EXPECT_EQ(identity(), first + " / " + first);
            EXPECT_EQ(identity(), first + " / " + first);
            RevertToSelf();
            EXPECT_EQ(identity(), "none / none");
            ASSERT_TRUE(ImpersonateSelf(SecurityImpersonation));
            const std::string second = threadTokenText();
            EXPECT_NE(second, first);
            EXPECT_EQ(identity(), second + " / " + second);
            RevertToSelf();
            EXPECT_EQ(identity(), "none / none");
        }).join();
    }
}

}  // namespace
}  // namespace vantry
