// The soak: page roads through Vantry.dll's objects against the simulated host for a given
// number of minutes, with the link cut at every step of the road in turn and restored after,
// printing the process's memory and handles at the start, once a minute and at the end.
//
//   vantry_soak.exe MINUTES      (a fraction such as 0.5 is allowed)
//
// Exit status 0 when every road with the link up gave the clean answers, the readings at the
// end are within a small slack of those after the warm-up, and releasing the objects left
// the module unloadable and no node of the simulator in use.
#include <windows.h>
#include <objbase.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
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
using win32::UniqueVariant;

using comkit::ApartmentScope;
using comkit::SimulatedHost;
using comkit::VantryDll;

constexpr int kLoops = 8;              // 40 tags a road
constexpr int kRoadsPerObject = 25;    // the churning object is made anew this often
constexpr int kCutEvery = 5;           // one road in five runs with the link cut part-way
constexpr int kWarmUpRoads = 50;
constexpr int64_t kHeapSlack = 256 * 1024;
constexpr int64_t kPrivateSlack = 1024 * 1024;
constexpr int64_t kHandleSlack = 8;

struct Totals {
    long roads = 0, cutRoads = 0, calls = 0, failedCalls = 0, faults = 0, objects = 0;
};

class Soak {
public:
    Soak(SimulatedHost& host, VantryDll& dll) : host_(host), dll_(dll), road_(kLoops) {}

    int run(double minutes) {
        if (FAILED(dll_.getClassObject(CLSID_DBInterface, IID_IClassFactory, dbFactory_.put_void())) ||
            FAILED(dll_.getClassObject(CLSID_ZelvanInfo, IID_IClassFactory, zelvanFactory_.put_void()))) {
            std::printf("soak: no class factory from Vantry.dll\n");
            return 2;
        }
        host_.instantSleep(1);
        if (!make(longLived_) || !make(churning_)) return 2;

        const ULONGLONG start = ::GetTickCount64();
        const ULONGLONG end = start + static_cast<ULONGLONG>(minutes * 60000.0);
        std::printf("soak: %.2f minutes, %d tags a road, start: %s\n", minutes, road_.tagCount(),
                    describe(currentUsage()).c_str());

        ProcessUsage warm{};
        ULONGLONG nextReport = start + 60000;
        int minute = 0;
        while (::GetTickCount64() < end) {
            step();
            if (totals_.roads == kWarmUpRoads) warm = currentUsage();
            if (::GetTickCount64() >= nextReport) {
                report("minute " + std::to_string(++minute));
                nextReport += 60000;
            }
        }
        if (totals_.roads < kWarmUpRoads) warm = currentUsage();
        const ProcessUsage last = currentUsage();
        report("end");

        longLived_.reset();
        churning_.reset();
        dbFactory_.reset();
        zelvanFactory_.reset();
        return verdict(warm, last);
    }

private:
    bool make(ComPtr<_DBInterface>& db) {
        db.reset();
        if (FAILED(dbFactory_->CreateInstance(nullptr, IID__DBInterface, db.put_void())) || !connect(db.get())) {
            std::printf("soak: cannot make and connect a DBInterface object\n");
            return false;
        }
        ++totals_.objects;
        return true;
    }

    // One road on one of the two objects; every few roads the link goes down at a step and
    // comes back after, and the road that follows on the same object must be clean again.
    void step() {
        const long n = totals_.roads;
        _DBInterface* db = (n % 2 == 0 ? longLived_ : churning_).get();
        if (n % kCutEvery == kCutEvery - 1) {
            const int cutAt = static_cast<int>((n / kCutEvery) % road_.steps());
            lastCut_ = cutAt;
            bool up = true;
            add(road_.run(
                db,
                [&](int s) {
                    if (s == cutAt) {
                        host_.cutAllLinks();
                        up = false;
                    }
                },
                [&] { return up; }));
            host_.restoreAllLinks();
            ++totals_.cutRoads;
        }
        add(road_.run(db));
        if (n % kRoadsPerObject == kRoadsPerObject - 1) {
            make(churning_);
            directoryLookup();
        }
        ++totals_.roads;
    }

    // A ZelvanInfo made, asked, released: its directory client is another COM class.
    void directoryLookup() {
        ComPtr<_ZelvanInfo> zelvan;
        if (FAILED(zelvanFactory_->CreateInstance(nullptr, IID__ZelvanInfo, zelvan.put_void()))) {
            fault("ZelvanInfo could not be made");
            return;
        }
        UniqueBstr server(::SysAllocString(L"NOSERVER"));
        UniqueVariant count;
        if (FAILED(zelvan->NumDataSources(server.get(), count.get()))) fault("NumDataSources failed");
        ++totals_.objects;
    }

    void add(const RoadOutcome& outcome) {
        totals_.calls += outcome.calls;
        totals_.failedCalls += outcome.failedCalls;
        for (const std::string& line : outcome.faults) fault(line);
    }

    void fault(const std::string& line) {
        if (++totals_.faults <= 20)
            std::printf("soak: FAULT on road %ld (%s, after a cut at step %d): %s\n", totals_.roads,
                        totals_.roads % 2 == 0 ? "long-lived object" : "churning object", lastCut_, line.c_str());
    }

    void report(const std::string& when) {
        std::printf("soak %s: %ld roads (%ld with a cut link), %ld calls (%ld failed while cut), %ld objects, "
                    "%ld faults, %d nodes in use; %s\n",
                    when.c_str(), totals_.roads, totals_.cutRoads, totals_.calls, totals_.failedCalls,
                    totals_.objects, totals_.faults, host_.nodesInUse(), describe(currentUsage()).c_str());
        std::fflush(stdout);
    }

    int verdict(const ProcessUsage& warm, const ProcessUsage& last) {
        bool ok = totals_.faults == 0;
        auto check = [&](const char* what, int64_t grown, int64_t slack) {
            std::printf("soak: %s grew by %lld after the warm-up (slack %lld)\n", what, static_cast<long long>(grown),
                        static_cast<long long>(slack));
            if (grown > slack) ok = false;
        };
        check("private bytes", last.privateBytes - warm.privateBytes, kPrivateSlack);
        check("heap bytes", last.heapBytes - warm.heapBytes, kHeapSlack);
        check("handles", last.handles - warm.handles, kHandleSlack);
        check("windows", last.windows - warm.windows, 0);
        const int nodes = host_.nodesInUse();
        const HRESULT unload = dll_.canUnloadNow();
        std::printf("soak: after release: %d nodes in use, DllCanUnloadNow %s; %s\n", nodes,
                    unload == S_OK ? "S_OK" : "S_FALSE", describe(currentUsage()).c_str());
        if (nodes != 0 || unload != S_OK) ok = false;
        std::printf("soak: %s\n", ok ? "PASSED" : "FAILED");
        return ok ? 0 : 1;
    }

    SimulatedHost& host_;
    VantryDll& dll_;
    PageRoad road_;
    ComPtr<IClassFactory> dbFactory_, zelvanFactory_;
    ComPtr<_DBInterface> longLived_, churning_;
    Totals totals_;
    int lastCut_ = -1;
};

}  // namespace
}  // namespace vantry::lifetimes

int main(int argc, char** argv) {
    using namespace vantry::lifetimes;
    char* rest = nullptr;
    const double minutes = argc == 2 ? std::strtod(argv[1], &rest) : 0.0;
    if (argc != 2 || rest == argv[1] || *rest != '\0' || !(minutes > 0.0) || minutes > 60.0 * 24 * 30) {
        std::fprintf(stderr, "usage: vantry_soak.exe MINUTES\n");
        return 2;
    }
    try {
        ApartmentScope apartment;
        if (!apartment.ok()) return 2;
        SimulatedHost host(HOSTLINK_DLL_PATH);  // first, so Vantry.dll finds it by name
        VantryDll dll(VANTRY_DLL_PATH);
        return Soak(host, dll).run(minutes);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "soak: %s\n", e.what());
        return 2;
    }
}
