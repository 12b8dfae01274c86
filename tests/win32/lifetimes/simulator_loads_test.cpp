// What one load of the simulated hostlink.dll takes, given back when it is freed: a process
// that loads and frees it thousands of times keeps its thread-local storage slots and its
// handles, and its memory grows by less than a kilobyte a load. The runtime inside the
// library once kept a slot, two handles and 19 KB per load and ended the process when the
// slots ran out, after about a thousand loads. What is left is the runtime's record of each
// thread that used a copy (about 200 bytes), which its thread library never frees.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>

#include "ComClientKit.h"
#include "LoadedModules.h"
#include "ProcessMeter.h"
#include "hostlink/hostlink.h"
#include "platform/win32/WinHandles.h"

namespace vantry::lifetimes {
namespace {

// More loads than a process has slots (1088 on Windows).
constexpr int kLoads = 1200;
constexpr int kWarmUpLoads = 20;
constexpr int64_t kBytesPerLoad = 1024;  // two threads' records, with room to spare
constexpr int64_t kPrivateSlack = 256 * 1024;
constexpr int64_t kHandleSlack = 4;

// The slot that the next TlsAlloc would hand out: the lowest free one.
DWORD nextFreeSlot() {
    DWORD slot = ::TlsAlloc();
    if (slot != TLS_OUT_OF_INDEXES) ::TlsFree(slot);
    return slot;
}

// A few calls, as a page's first calls make them: a node handed out, the library's last
// message read, the node ended. False when an entry point is missing or answers wrongly.
bool useOnce(HMODULE module) {
    decltype(::GetNodeNdx)* getNode = nullptr;
    decltype(::GetLastComMsg)* lastMessage = nullptr;
    decltype(::hctintr)* endNode = nullptr;
    if (!comkit::findExport(module, "GetNodeNdx", getNode) ||
        !comkit::findExport(module, "GetLastComMsg", lastMessage) || !comkit::findExport(module, "hctintr", endNode))
        return false;
    int16_t node = getNode();
    char msg[1001] = {};
    int16_t msgLen = 0;
    return node > 0 && lastMessage(msg, &msgLen) == 0 && endNode(node) == 0;
}

// One load: used on this thread and on a thread of its own, then freed.
bool loadUseAndFree(const std::wstring& path) {
    win32::UniqueLibrary module(::LoadLibraryW(path.c_str()));
    if (!module) return false;
    bool usedHere = useOnce(module.get());
    bool usedThere = false;
    std::thread([&] { usedThere = useOnce(module.get()); }).join();
    return usedHere && usedThere;
}

TEST(SimulatorLibrary, LoadsAndFreesLeaveNoSlotMemoryOrHandleBehind) {
    ASSERT_EQ(nullptr, ::GetModuleHandleW(L"hostlink.dll")) << "another copy would keep this one loaded";
    const std::wstring path = comkit::windowsPath(HOSTLINK_DLL_PATH);
    for (int i = 0; i < kWarmUpLoads; ++i) ASSERT_TRUE(loadUseAndFree(path)) << "load " << i;

    const DWORD slotBefore = nextFreeSlot();
    const ProcessUsage before = currentUsage();
    for (int i = 0; i < kLoads; ++i) ASSERT_TRUE(loadUseAndFree(path)) << "load " << i;
    const ProcessUsage after = currentUsage();
    const DWORD slotAfter = nextFreeSlot();

    const std::string readings = "before: " + describe(before) + "\nafter:  " + describe(after);
    std::printf("%d loads\n%s\nnext free slot %lu before, %lu after\n", kLoads, readings.c_str(),
                static_cast<unsigned long>(slotBefore), static_cast<unsigned long>(slotAfter));
    EXPECT_EQ(slotBefore, slotAfter) << "thread-local storage slots kept by freed copies";
    EXPECT_LE(after.heapBytes - before.heapBytes, kLoads * kBytesPerLoad) << readings;
    EXPECT_LE(after.privateBytes - before.privateBytes, kLoads * kBytesPerLoad + kPrivateSlack) << readings;
    EXPECT_LE(after.handles - before.handles, kHandleSlack) << readings;
}

}  // namespace
}  // namespace vantry::lifetimes
