// The host bridge of a 64-bit process, under wine64: the 32-bit VantryBridge.exe and the
// 32-bit simulated host library beside this program, as an installation puts them beside the
// 64-bit Vantry.dll. Pages work through it; a bridge that dies or hangs during a call gives the
// automation error and leaves nothing running; each calling thread has its own bridge thread.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h:
#include <aclapi.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "automation/AutomationError.h"
#include "core/DBInterface.h"
#include "platform/win32/BridgedHostLink.h"

namespace vantry {
namespace {

std::string narrow(const BStr& text) { return std::string(text.begin(), text.end()); }

// Whether the process with this id has ended (or never was).
bool ended(uint32_t id, DWORD waitMs = 5000) {
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
    if (!process) return true;
    const bool gone = WaitForSingleObject(process, waitMs) == WAIT_OBJECT_0;
    CloseHandle(process);
    return gone;
}

// The automation error a call raises, or code 0 when it raises none.
template <typename Call>
AutomationError errorOf(Call&& call) {
    try {
        call();
    } catch (const AutomationError& e) {
        return e;
    }
    return AutomationError(0, u"");
}

// A pause of the simulated host that takes `ms` of real time (the simulator sleeps in HSleep).
void pause(HostLink& link, int32_t ms) { link.HSleep(&ms); }

TEST(BridgedPage, APageThroughTheBridgeReadsWhatAnotherClientOfThePlantReads) {
    DBInterface db;  // the default platform of a 64-bit process: the process's bridge
    // A plant that scans once a minute holds its values still for the test.
    const BStr connect = u"plant=demo;loops=4;scan=60000";
    ASSERT_EQ(db.DBConnect(connect), 0);
    const int16_t page = db.NewPage();
    ASSERT_GE(page, 0) << narrow(db.GetLastErrMsg());
    ASSERT_EQ(db.AddTagName(u"fic101.pv", 1, 2, page), 1);
    ASSERT_EQ(db.AddTagName(u"fic101.desc", 1, 1, page), 2);
    ASSERT_EQ(db.AddTagName(u"fic101.mode", 1, 1, page), 3);
    const BStr number = db.GetTag(1, page);
    const BStr desc = db.GetTag(2, page);
    EXPECT_NE(number.substr(0, 1), u"%") << narrow(number);
    EXPECT_FALSE(desc.empty());

    // A second client on the same bridge, through the C entry points' shape.
    BridgedHostLink other;
    const int16_t node = other.GetNodeNdx();
    ASSERT_GT(node, 0);
    std::string copy = narrow(connect);
    int32_t mode = 81;
    char msg[141] = {};
    int16_t msgLen = 0;
    ASSERT_EQ(
        other.hciintr(copy.data(), static_cast<int32_t>(copy.size()), &mode, msg, &msgLen, node),
        0);
    std::string name = "FIC101.DESC";
    int16_t nameLen = static_cast<int16_t>(name.size());
    char nameMsg[256] = {};
    unsigned char id[8] = {};
    ASSERT_EQ(other.hcnm2id(name.data(), &nameLen, nameMsg, &msgLen, id, node), 0);
    int16_t detail = 1, count = 1, use = 1, extra = 0, problems = 0, statuses[1] = {};
    std::string text = "ABCDEFG";
    int32_t textLen = 7;
    char createMsg[256] = {};
    ASSERT_EQ(other.hchcrea(&detail, &count, id, &use, &extra, text.data(), &textLen, createMsg,
                            &problems, statuses, node),
              0);
    int16_t handle = 1, status = 0, returned = 0, length = 0;
    int32_t bufSize = 600;
    char values[601] = {};
    ASSERT_EQ(other.hcgetas(&count, &bufSize, &handle, &status, &returned, values, &length, node),
              0);
    ASSERT_EQ(returned, 1);
    EXPECT_EQ(std::string(values, static_cast<size_t>(length)), narrow(desc));
    EXPECT_EQ(db.PutTag(u"MAN", 3, page).substr(0, 1) == u"%", false);
    EXPECT_EQ(db.DBClose(page), 0);
    other.hctintr(node);
}

TEST(BridgeLoss, AHelperKilledDuringACallGivesTheErrorAndTheNextObjectGetsAFreshOne) {
    auto bridge = BridgedHostLink::privateBridge(BridgeOptions{});
    auto link = std::make_shared<BridgedHostLink>(bridge);
    ASSERT_GT(link->GetNodeNdx(), 0);
    const uint32_t first = BridgedHostLink::bridgeProcessId(*bridge);
    ASSERT_NE(first, 0u);

    std::atomic<bool> calling{false};
    AutomationError error(0, u"");
    std::thread caller([&] {
        calling = true;
        error = errorOf([&] { pause(*link, 30000); });
    });
    while (!calling) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the call is under way
    HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, first);
    ASSERT_NE(process, nullptr);
    TerminateProcess(process, 9);
    CloseHandle(process);
    caller.join();
    EXPECT_EQ(error.code(), hresult::BridgeLost);
    EXPECT_EQ(narrow(error.description()),
              "The host bridge VantryBridge.exe ended during the call of HSleep");
    EXPECT_EQ(BridgedHostLink::bridgeProcessId(*bridge), 0u);

    // The next object starts a fresh bridge; the old one is gone.
    auto next = std::make_shared<BridgedHostLink>(bridge);
    EXPECT_GT(next->GetNodeNdx(), 0);
    const uint32_t second = BridgedHostLink::bridgeProcessId(*bridge);
    EXPECT_NE(second, 0u);
    EXPECT_NE(second, first);
    EXPECT_TRUE(ended(first));
    // Released, the bridge leaves.
    link.reset();
    next.reset();
    bridge.reset();
    EXPECT_TRUE(ended(second));
}

// A bridge that ends between calls: the next call (from a thread that had called, or from a
// new one) finds it gone, and the call after starts a fresh one.
TEST(BridgeLoss, AHelperThatEndedBetweenCallsIsReplacedAfterOneFailedCall) {
    for (const bool newThread : {false, true}) {
        SCOPED_TRACE(newThread ? "a new thread" : "the same thread");
        auto bridge = BridgedHostLink::privateBridge(BridgeOptions{});
        BridgedHostLink link(bridge);
        ASSERT_GT(link.GetNodeNdx(), 0);
        const uint32_t first = BridgedHostLink::bridgeProcessId(*bridge);
        HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, first);
        ASSERT_NE(process, nullptr);
        TerminateProcess(process, 9);
        WaitForSingleObject(process, 5000);
        CloseHandle(process);
        AutomationError error(0, u"");
        auto call = [&] { error = errorOf([&] { link.GetNodeNdx(); }); };
        if (newThread)
            std::thread(call).join();
        else
            call();
        EXPECT_EQ(error.code(), hresult::BridgeLost) << narrow(error.description());
        EXPECT_GT(link.GetNodeNdx(), 0);
        EXPECT_NE(BridgedHostLink::bridgeProcessId(*bridge), first);
    }
}

TEST(BridgeLoss, AHelperThatDoesNotAnswerIsStoppedAfterTheTimeout) {
    auto bridge = BridgedHostLink::privateBridge(BridgeOptions{hostBridgePath(), 2000});
    BridgedHostLink link(bridge);
    ASSERT_GT(link.GetNodeNdx(), 0);
    const uint32_t hung = BridgedHostLink::bridgeProcessId(*bridge);
    const auto start = std::chrono::steady_clock::now();
    const AutomationError error = errorOf([&] { pause(link, 60000); });
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(error.code(), hresult::BridgeLost);
    EXPECT_EQ(narrow(error.description()),
              "The host bridge VantryBridge.exe did not answer the call of HSleep within 2 seconds "
              "and was stopped");
    EXPECT_LT(waited, std::chrono::seconds(30));
    EXPECT_TRUE(ended(hung, 0));
    // The same object's next call gets a fresh bridge.
    EXPECT_GT(link.GetNodeNdx(), 0);
    EXPECT_NE(BridgedHostLink::bridgeProcessId(*bridge), hung);
}

// The simulated host keeps the last message per thread, as a real library may keep state per
// thread: each calling thread must reach the library on a thread of its own, in order.
TEST(BridgeThreads, EachCallingThreadHasItsOwnThreadInTheBridge) {
    auto bridge = BridgedHostLink::privateBridge(BridgeOptions{});
    constexpr int kThreads = 6;
    std::vector<std::string> wrong(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            BridgedHostLink link(bridge);
            for (int round = 0; round < 100; ++round) {
                const int32_t node = 30000 + t * 1000 + round;  // never handed out
                link.hctintr(node);  // fails, leaving this thread's message
                char msg[1001] = {};
                int16_t msgLen = 0;
                link.GetLastComMsg(msg, &msgLen);
                const std::string text(msg, static_cast<size_t>(std::max<int16_t>(msgLen, 0)));
                if (text.find(std::to_string(node)) == std::string::npos && wrong[static_cast<size_t>(t)].empty())
                    wrong[static_cast<size_t>(t)] = "round " + std::to_string(round) + ": " + text;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[static_cast<size_t>(t)], "") << "thread " << t;
}

// A thread's slot is given back when the thread ends: more threads than the bridge has slots,
// one after another, all get their calls through.
TEST(BridgeThreads, AnEndedThreadGivesItsSlotBack) {
    auto bridge = BridgedHostLink::privateBridge(BridgeOptions{});
    BridgedHostLink link(bridge);
    int failed = 0;
    std::string firstError;
    for (int t = 0; t < 300; ++t) {
        std::thread([&] {
            const AutomationError error = errorOf([&] { link.GetNodeNdx(); });
            if (error.code() != 0 && failed++ == 0) firstError = narrow(error.description());
        }).join();
    }
    EXPECT_EQ(failed, 0) << firstError;
}

// A web server's pool calls from a few hundred threads at once, each keeping its slot: past one
// block of slots the bridge gets more, and every call answers.
TEST(BridgeThreads, AFewHundredThreadsCallingAtOnceAllGetTheirCallsThrough) {
    auto bridge = BridgedHostLink::privateBridge(BridgeOptions{});
    constexpr int kThreads = 300;
    std::atomic<int> failed{0}, done{0};
    std::string firstError;
    std::mutex errorMutex;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            BridgedHostLink link(bridge);
            const AutomationError error = errorOf([&] { link.GetNodeNdx(); });
            if (error.code() != 0 && failed++ == 0) {
                std::lock_guard<std::mutex> lock(errorMutex);
                firstError = narrow(error.description());
            }
            ++done;
            // Every thread holds its slot until all have called.
            while (done < kThreads) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failed, 0) << firstError;
}

// A thread beyond the most the bridge serves waits until another thread gives its slot back.
TEST(BridgeThreads, AThreadBeyondTheSlotsWaitsForOne) {
    BridgeOptions options;
    options.mostThreads = 3;
    auto bridge = BridgedHostLink::privateBridge(options);
    std::atomic<int> failed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 12; ++t) {
        threads.emplace_back([&] {
            BridgedHostLink link(bridge);
            if (errorOf([&] { pause(link, 50); }).code() != 0) ++failed;
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failed, 0);
}

// A bridge whose worker is done with it leaves cleanly while the worker's threads still hold
// their slots: its threads stop before the channel is unmapped.
TEST(BridgeThreads, ABridgeClosedWhileThreadsHoldSlotsLeavesCleanly) {
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        auto bridge = BridgedHostLink::privateBridge(BridgeOptions{});
        std::atomic<int> called{0};
        std::atomic<bool> release{false};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&] {
                BridgedHostLink(bridge).GetNodeNdx();
                ++called;
                while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            });
        }
        while (called < 4) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE,
                                     BridgedHostLink::bridgeProcessId(*bridge));
        ASSERT_NE(process, nullptr);
        bridge.reset();  // the last reference: the worker closes the channel
        EXPECT_EQ(WaitForSingleObject(process, 5000), WAIT_OBJECT_0);
        DWORD code = 0;
        GetExitCodeProcess(process, &code);
        CloseHandle(process);
        EXPECT_EQ(code, 0u);
        release = true;
        for (std::thread& thread : threads) thread.join();
    }
}

// The user this process runs as.
std::vector<unsigned char> processUser() {
    HANDLE token = nullptr;
    OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> user(size);
    GetTokenInformation(token, TokenUser, user.data(), size, &size);
    CloseHandle(token);
    return user;
}

// What the object's access list grants, to whom: "" when it grants exactly `rights` to the
// process's user and nothing to anyone else.
std::string otherThanStarterOnly(HANDLE object, DWORD rights) {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(object, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                        &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
        return "no descriptor";
    std::string wrong;
    const std::vector<unsigned char> user = processUser();
    PSID starter = reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid;
    if (!dacl || dacl->AceCount != 1) {
        wrong = "not one entry: " + std::to_string(dacl ? dacl->AceCount : -1);
    } else {
        void* entry = nullptr;
        GetAce(dacl, 0, &entry);
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
        if (allowed->Header.AceType != ACCESS_ALLOWED_ACE_TYPE)
            wrong = "not an allowing entry";
        else if (!EqualSid(reinterpret_cast<PSID>(&allowed->SidStart), starter))
            wrong = "granted to another";
        else if (allowed->Mask != rights)
            wrong = "rights " + std::to_string(allowed->Mask);
    }
    LocalFree(descriptor);
    return wrong;
}

// The bridge's process and the channel's sections grant access to the starting user alone, so
// that no process of another identity can take the bridge's handles or map the channel.
TEST(BridgeAccess, TheBridgesProcessAndSectionsAreTheStartersAlone) {
    auto bridge = BridgedHostLink::privateBridge(BridgeOptions{});
    BridgedHostLink link(bridge);
    ASSERT_GT(link.GetNodeNdx(), 0);
    HANDLE process = OpenProcess(READ_CONTROL, FALSE, BridgedHostLink::bridgeProcessId(*bridge));
    ASSERT_NE(process, nullptr);
    EXPECT_EQ(otherThanStarterOnly(process, PROCESS_ALL_ACCESS), "");
    CloseHandle(process);
    const std::vector<void*> sections = BridgedHostLink::channelSections(*bridge);
    ASSERT_GE(sections.size(), 2u);  // the control section and the first block of frames
    for (void* section : sections) EXPECT_EQ(otherThanStarterOnly(section, SECTION_ALL_ACCESS), "");
}

TEST(BridgeMissing, AMissingHelperIsAFileNotFoundWithItsPath) {
    auto bridge = BridgedHostLink::privateBridge(BridgeOptions{L"C:\\nowhere\\VantryBridge.exe"});
    BridgedHostLink link(bridge);
    const AutomationError error = errorOf([&] { link.GetNodeNdx(); });
    EXPECT_EQ(error.code(), hresult::FileNotFound);
    EXPECT_EQ(narrow(error.description()), "File not found: C:\\nowhere\\VantryBridge.exe");
}

}  // namespace
}  // namespace vantry
