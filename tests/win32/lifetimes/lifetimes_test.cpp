// Thousands of objects of both classes made and released from a COM client: every road of
// creation leaves the module unloadable, and neither memory nor handles grow; objects that
// opened pages on the simulated host have them closed by their destruction.
//
// Nothing in this program holds the simulator, as nothing in a web server does: Vantry.dll
// loads hostlink.dll by name (it sits beside this program) for the first page, and the
// tests reach the simulator's controls in the copy that Vantry.dll loaded.
#include <windows.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <functional>
#include <string>
#include <memory>
#include <vector>

#include "ComClientKit.h"
#include "LoadedModules.h"
#include "PageRoad.h"
#include "ProcessMeter.h"
#include "Vantry_h.h"

namespace vantry::lifetimes {
namespace {

using win32::ComPtr;
using win32::UniqueBstr;
using win32::UniqueHandle;
using win32::UniqueVariant;

using comkit::invokeByName;
using comkit::nullArg;
using comkit::refVariantArg;
using comkit::shortArg;
using comkit::SimulatedHost;
using comkit::VantryDll;

// Growth allowed between two readings around a loop: room for the heap's and Wine's own
// bookkeeping, far below what a leak of a few bytes per cycle adds over the loop. The
// bookkeeping is of pointers: in a 64-bit process 500 ending threads left 65 KiB once, and
// 1500 left 62 KiB, so it grows with the pointer size, not with the threads.
constexpr int64_t kPrivateSlack = 256 * 1024;
constexpr int64_t kHeapSlack = 64 * 1024 * static_cast<int64_t>(sizeof(void*) / 4);
constexpr int64_t kHandleSlack = 4;

constexpr int kCycles = 10000;
constexpr int kPageCycles = 5000;   // a busy site's objects, each with its pages, in one process
constexpr int kWarmUpCycles = 200;  // first-use caches (type infos, window class) settle

VantryDll& vantryDll() {
    static VantryDll dll(VANTRY_DLL_PATH);
    return dll;
}

// The simulator as Vantry.dll loaded it; null while no copy is loaded.
HMODULE residentSimulator() { return ::GetModuleHandleW(L"hostlink.dll"); }

// One object opens a page, so that Vantry.dll loads the simulator, and is released.
HMODULE simulatorLoadedByAnObject() {
    ComPtr<IClassFactory> factory;
    ComPtr<_DBInterface> db;
    short page = -1;
    if (FAILED(vantryDll().getClassObject(CLSID_DBInterface, IID_IClassFactory, factory.put_void())) ||
        FAILED(factory->CreateInstance(nullptr, IID__DBInterface, db.put_void())) || !connect(db.get()) ||
        FAILED(db->NewPage(&page)) || page != 0)
        throw std::runtime_error("the first object did not open a page on the simulator");
    return residentSimulator();
}

SimulatedHost& simulator() {
    static SimulatedHost host(simulatorLoadedByAnObject());
    return host;
}

class Lifetimes : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(nullptr, residentSimulator()) << "this program must not load the simulator itself";
        simulator().instantSleep(1);
    }
    void SetUp() override { ASSERT_EQ(S_OK, vantryDll().canUnloadNow()) << "an earlier test left an object"; }

    static void expectNoGrowth(const ProcessUsage& before, const ProcessUsage& after) {
        const std::string readings = "before: " + describe(before) + "\nafter:  " + describe(after);
        std::printf("%s\n", readings.c_str());
        EXPECT_LE(after.privateBytes - before.privateBytes, kPrivateSlack) << readings;
        EXPECT_LE(after.heapBytes - before.heapBytes, kHeapSlack) << readings;
        EXPECT_LE(after.handles - before.handles, kHandleSlack) << readings;
        EXPECT_EQ(before.windows, after.windows) << readings;
    }
};

// The three ways a client gets an object, taken in turn by the cycles.
enum class Road { HeldFactory, FactoryPerObject, CoCreateInstance };

ComPtr<IDispatch> create(REFCLSID clsid, Road road, IClassFactory* held) {
    ComPtr<IDispatch> object;
    HRESULT hr = E_FAIL;
    switch (road) {
    case Road::HeldFactory:
        hr = held->CreateInstance(nullptr, IID_IDispatch, object.put_void());
        break;
    case Road::FactoryPerObject: {
        ComPtr<IClassFactory> factory;
        hr = vantryDll().getClassObject(clsid, IID_IClassFactory, factory.put_void());
        if (SUCCEEDED(hr)) hr = factory->CreateInstance(nullptr, IID_IDispatch, object.put_void());
        break;
    }
    case Road::CoCreateInstance:
        hr = ::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, object.put_void());
        break;
    }
    EXPECT_EQ(S_OK, hr);
    return object;
}

// One cycle of both classes: made, used once through IDispatch, released.
void cycle(Road road, IClassFactory* dbFactory, IClassFactory* zelvanFactory) {
    ComPtr<IDispatch> db = create(CLSID_DBInterface, road, dbFactory);
    ComPtr<IDispatch> zelvan = create(CLSID_ZelvanInfo, road, zelvanFactory);
    ASSERT_TRUE(db && zelvan);
    UniqueVariant test, server;
    ASSERT_EQ(S_OK, invokeByName(db.get(), L"Test", {}, test.get()));
    ASSERT_EQ(VT_BSTR, V_VT(test.get()));
    ASSERT_EQ(S_OK, invokeByName(zelvan.get(), L"OrdoServerName", {shortArg(0)}, server.get()));
    ASSERT_EQ(VT_BSTR, V_VT(server.get()));
}

TEST_F(Lifetimes, TheMeterSeesASmallLeak) {
    // Without this the other tests could pass on a platform that reports no growth at all.
    const ProcessUsage before = currentUsage();
    std::vector<std::unique_ptr<char[]>> kept;
    for (int i = 0; i < kCycles; ++i) kept.emplace_back(new char[64]());
    std::vector<UniqueHandle> events;
    for (int64_t i = 0; i <= kHandleSlack; ++i) events.emplace_back(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    win32::UniqueWindow window(::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr));
    ASSERT_TRUE(window);
    const ProcessUsage after = currentUsage();
    const std::string readings = describe(before) + " / " + describe(after);
    EXPECT_GT(after.privateBytes - before.privateBytes, kPrivateSlack) << readings;
    EXPECT_GT(after.heapBytes - before.heapBytes, kHeapSlack) << readings;
    EXPECT_GT(after.handles - before.handles, kHandleSlack) << readings;
    EXPECT_EQ(before.windows + 1, after.windows) << readings;
}

TEST_F(Lifetimes, CreateAndReleaseCyclesOfBothClassesLeaveNothingBehind) {
    ASSERT_EQ(S_OK, vantryDll().registerServer());  // for the CoCreateInstance road
    ComPtr<IClassFactory> dbFactory, zelvanFactory;
    ASSERT_EQ(S_OK, vantryDll().getClassObject(CLSID_DBInterface, IID_IClassFactory, dbFactory.put_void()));
    ASSERT_EQ(S_OK, vantryDll().getClassObject(CLSID_ZelvanInfo, IID_IClassFactory, zelvanFactory.put_void()));
    const Road roads[] = {Road::HeldFactory, Road::FactoryPerObject, Road::CoCreateInstance};

    auto run = [&](int cycles) {
        for (int i = 0; i < cycles && !HasFatalFailure(); ++i) cycle(roads[i % 3], dbFactory.get(), zelvanFactory.get());
    };
    run(kWarmUpCycles);
    const ProcessUsage before = currentUsage();
    run(kCycles);
    const ProcessUsage after = currentUsage();
    ASSERT_FALSE(HasFatalFailure());

    EXPECT_EQ(S_FALSE, vantryDll().canUnloadNow()) << "the held factories keep the module";
    dbFactory.reset();
    zelvanFactory.reset();
    EXPECT_EQ(S_OK, vantryDll().canUnloadNow());
    expectNoGrowth(before, after);
}

// A page's object released with its pages open: destruction ends their connections.
void pageCycle(IClassFactory* factory, int cycle) {
    ComPtr<_DBInterface> db;
    ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID__DBInterface, db.put_void()));
    ASSERT_TRUE(connect(db.get()));
    static const PageRoad road(1);
    RoadOutcome outcome = road.run(db.get());
    ASSERT_TRUE(outcome.clean()) << join(outcome.faults);

    // The road's page is open again and holds a tag, so the next NewPage opens a second one.
    short first = -1, second = -1, handle = 0;
    ASSERT_EQ(S_OK, db->NewPage(&first));
    UniqueBstr name(::SysAllocString(L"TIC102.PV"));
    ASSERT_EQ(S_OK, db->AddTagName(name.get(), 0, 2, first, &handle));
    UniqueBstr value;
    ASSERT_EQ(S_OK, db->GetTag(handle, first, value.put()));
    ASSERT_EQ(S_OK, db->NewPage(&second));
    ASSERT_EQ(1, second);
    ASSERT_EQ(2, simulator().nodesInUse());

    // A script's by-reference variable and an automation error with its error info, every
    // few cycles, so the dispatch roads are part of the measured loop.
    if (cycle % 4 == 0) {
        ComPtr<IDispatch> script = db.try_query<IDispatch>(IID_IDispatch);
        UniqueVariant variable, count, moved;
        V_VT(variable.get()) = VT_I4;
        V_I4(variable.get()) = first;
        ASSERT_EQ(S_OK, invokeByName(script.get(), L"HandleCnt", {refVariantArg(variable.get())}, count.get()));
        ASSERT_EQ(VT_I2, V_VT(count.get()));
        ASSERT_EQ(1, V_I2(count.get()));
        ASSERT_EQ(DISP_E_EXCEPTION, invokeByName(script.get(), L"MoveTags",
                                                 {nullArg(), nullArg(), shortArg(0), shortArg(first)}, moved.get()));
        ComPtr<IErrorInfo> error;
        ::GetErrorInfo(0, error.put());
    }
}

// The simulator's copy stays the same across every object of the process: loaded once, by
// the first object, and never freed with an object.
TEST_F(Lifetimes, ObjectsReleasedWithOpenPagesCloseThem) {
    ASSERT_EQ(0, simulator().nodesInUse());
    const HMODULE loaded = residentSimulator();
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(S_OK, vantryDll().getClassObject(CLSID_DBInterface, IID_IClassFactory, factory.put_void()));

    auto run = [&](int cycles) {
        for (int i = 0; i < cycles && !HasFatalFailure(); ++i) {
            pageCycle(factory.get(), i);
            ASSERT_EQ(loaded, residentSimulator()) << "cycle " << i << ": the host library went with the object";
            ASSERT_EQ(0, simulator().nodesInUse()) << "cycle " << i << ": a released object left a node";
        }
    };
    run(kWarmUpCycles);
    const long endedBefore = simulator().callCount("hctintr");
    const ProcessUsage before = currentUsage();
    run(kPageCycles);
    const ProcessUsage after = currentUsage();
    ASSERT_FALSE(HasFatalFailure());

    EXPECT_EQ(2L * kPageCycles, simulator().callCount("hctintr") - endedBefore) << "two pages ended per object";
    factory.reset();
    EXPECT_EQ(S_OK, vantryDll().canUnloadNow());
    expectNoGrowth(before, after);
}

// A web server's pool threads come and go, and each makes its objects one after another, none
// living beside the next. The thread's timer window outlives each object and lives as long as
// the thread; a thread that ended leaves no window, handle or memory behind. What is left is
// the simulator's runtime's record of each thread that called it (about 44 bytes here): 500
// threads stay well inside the heap's slack with it, and a thread's window and timers kept
// after it ended (over 100 bytes) would not.
constexpr int kEndingThreads = 500;
constexpr int kObjectsPerThread = 3;

struct WorkerRun {
    IClassFactory* factory;
    int64_t windowsBetweenObjects = -1;  // measured by the first thread only, when asked
    bool measure = false;
    bool ok = false;
};

DWORD WINAPI workerThread(void* argument) {
    auto& run = *static_cast<WorkerRun*>(argument);
    comkit::ApartmentScope apartment;
    if (!apartment.ok()) return 1;
    for (int i = 0; i < kObjectsPerThread; ++i) {
        ComPtr<_DBInterface> db;
        short page = -1;
        if (FAILED(run.factory->CreateInstance(nullptr, IID__DBInterface, db.put_void())) || !connect(db.get()) ||
            FAILED(db->NewPage(&page)) || page != 0)
            return 1;
        db.reset();
        if (run.measure && i == 0) run.windowsBetweenObjects = currentUsage().windows;
    }
    run.ok = true;
    return 0;
}

bool runWorker(WorkerRun& run) {
    UniqueHandle thread(::CreateThread(nullptr, 0, &workerThread, &run, 0, nullptr));
    return thread && ::WaitForSingleObject(thread.get(), 60000) == WAIT_OBJECT_0 && run.ok;
}

TEST_F(Lifetimes, ThreadsThatEndLeaveNothingBehind) {
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(S_OK, vantryDll().getClassObject(CLSID_DBInterface, IID_IClassFactory, factory.put_void()));
    for (int i = 0; i < 20; ++i) {
        WorkerRun warmUp{factory.get()};
        ASSERT_TRUE(runWorker(warmUp)) << "warm-up thread " << i;
    }
    const ProcessUsage before = currentUsage();
    WorkerRun first{factory.get()};
    first.measure = true;
    ASSERT_TRUE(runWorker(first));
    EXPECT_EQ(before.windows + 1, first.windowsBetweenObjects) << "the thread's window outlives its object";
    for (int i = 1; i < kEndingThreads; ++i) {
        WorkerRun run{factory.get()};
        ASSERT_TRUE(runWorker(run)) << "thread " << i;
    }
    const ProcessUsage after = currentUsage();
    EXPECT_EQ(0, simulator().nodesInUse());
    factory.reset();
    EXPECT_EQ(S_OK, vantryDll().canUnloadNow());
    expectNoGrowth(before, after);
}


// The soak's cut in small: the link cut ahead of each step of the road in turn and restored
// after it; the same object's next road is clean, holds one node, and opens page 0 again.
TEST_F(Lifetimes, AnObjectRecoversFromALinkCutAtEveryStepOfTheRoad) {
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(S_OK, vantryDll().getClassObject(CLSID_DBInterface, IID_IClassFactory, factory.put_void()));
    ComPtr<_DBInterface> db;
    ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID__DBInterface, db.put_void()));
    ASSERT_TRUE(connect(db.get()));
    const PageRoad road(4);
    ASSERT_TRUE(road.run(db.get()).clean());

    int closed = 0;
    for (int cutAt = 0; cutAt < road.steps(); ++cutAt) {
        SCOPED_TRACE("link cut ahead of step " + std::to_string(cutAt));
        bool up = true;
        RoadOutcome cut = road.run(
            db.get(),
            [&](int step) {
                if (step != cutAt) return;
                EXPECT_EQ(1, simulator().cutAllLinks()) << "the page's node";
                up = false;
            },
            [&] { return up; });
        EXPECT_TRUE(cut.clean()) << join(cut.faults);  // no unclean answer before the cut
        closed += cut.pagesClosed;
        simulator().restoreAllLinks();  // a page closed after a lost poll has no node left to restore

        RoadOutcome after = road.run(db.get());
        EXPECT_TRUE(after.clean()) << join(after.faults);
        EXPECT_EQ(0, after.pagesClosed);
        EXPECT_EQ(1, simulator().nodesInUse());
        short page = -1;
        ASSERT_EQ(S_OK, db->NewPage(&page));
        EXPECT_EQ(0, page);
        short done = -1;
        ASSERT_EQ(S_OK, db->PageDone(page, &done));
    }
    EXPECT_GT(closed, 0) << "some cut reached the update poll";
    db.reset();
    EXPECT_EQ(0, simulator().nodesInUse());
}

}  // namespace
}  // namespace vantry::lifetimes
