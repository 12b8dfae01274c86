// The 64-bit DLL's objects made and released by the thousand in one worker thread, each with
// pages whose host calls go through the process's host bridge: the worker's memory, handles
// and windows stay as they were after a warm-up, and every released object ends its pages
// (the simulator behind the bridge hands out 32 nodes, so a page left open would soon leave
// none for the next object's NewPage). The DLL is loaded from an installation's x64 folder,
// beside its bridge and the 32-bit simulator, as a 64-bit web server loads it.
#include <windows.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <string>

#include "ComClientKit.h"
#include "LoadedModules.h"
#include "PageRoad.h"
#include "ProcessMeter.h"
#include "Vantry_h.h"

namespace vantry::lifetimes {
namespace {

using win32::ComPtr;
using win32::UniqueBstr;

constexpr int64_t kPrivateSlack = 256 * 1024;
constexpr int64_t kHeapSlack = 128 * 1024;  // the 32-bit suite's, for 64-bit pointers
constexpr int64_t kHandleSlack = 4;
constexpr int kObjects = 3000;
constexpr int kWarmUp = 300;  // the bridge started, first-use caches settled

comkit::VantryDll& vantryDll() {
    static comkit::VantryDll dll(BRIDGED_VANTRY_DLL_PATH);
    return dll;
}

// A tag of a new page read through the bridge: the page holds a node of the host.
void readOnNewPage(_DBInterface* db, const wchar_t* tag, short expectedPage) {
    short page = -1, handle = 0;
    ASSERT_EQ(S_OK, db->NewPage(&page));
    ASSERT_EQ(expectedPage, page) << "no page: the host's nodes ran out, or the bridge failed";
    UniqueBstr name(::SysAllocString(tag));
    ASSERT_EQ(S_OK, db->AddTagName(name.get(), 0, 2, page, &handle));
    ASSERT_GT(handle, 0);
    UniqueBstr value;
    ASSERT_EQ(S_OK, db->GetTag(handle, page, value.put()));
    ASSERT_TRUE(value && value.get()[0] != L'%') << "a failure read through the bridge";
}

// One object with two pages open, released with them.
void objectWithPages(IClassFactory* factory) {
    ComPtr<_DBInterface> db;
    ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID__DBInterface, db.put_void()));
    ASSERT_TRUE(connect(db.get()));
    readOnNewPage(db.get(), L"FIC101.PV", 0);
    readOnNewPage(db.get(), L"TIC102.PV", 1);
    short changed = 0;
    ASSERT_EQ(S_OK, db->NextUpdateNoWait(0, &changed));
}

TEST(BridgedLifetimes, ObjectsReleasedWithOpenPagesLeaveNothingBehind) {
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(S_OK,
              vantryDll().getClassObject(CLSID_DBInterface, IID_IClassFactory, factory.put_void()));
    for (int i = 0; i < kWarmUp && !::testing::Test::HasFatalFailure(); ++i)
        objectWithPages(factory.get());
    const ProcessUsage before = currentUsage();
    // No SCOPED_TRACE here: its first use starts a thread of the test framework's own.
    for (int i = 0; i < kObjects && !::testing::Test::HasFatalFailure(); ++i)
        objectWithPages(factory.get());
    const ProcessUsage after = currentUsage();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    factory.reset();
    EXPECT_EQ(S_OK, vantryDll().canUnloadNow());
    const std::string readings = "before: " + describe(before) + "\nafter:  " + describe(after);
    std::printf("%s\n", readings.c_str());
    EXPECT_LE(after.privateBytes - before.privateBytes, kPrivateSlack) << readings;
    EXPECT_LE(after.heapBytes - before.heapBytes, kHeapSlack) << readings;
    EXPECT_LE(after.handles - before.handles, kHandleSlack) << readings;
    EXPECT_EQ(before.windows, after.windows) << readings;
}

}  // namespace
}  // namespace vantry::lifetimes
