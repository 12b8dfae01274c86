// What a page feels of Vantry.dll under Wine, measured side by side in one run and printed as
// one report of ratios, each with its goal: a scripted refresh of 1200 cached tags against
// the same loop around the script engine's own built-in call, creating and releasing each
// class against Scripting.Dictionary, each member called by name and by id against the
// virtual table, and the memory one object holds against its tables.
//
//   vantry_com_bench.exe [Vantry.dll]   (default: this build's; another build's to compare,
//                                        after which this build's is registered again)
//   vantry_com_bench.exe --web           the web server's figures only
//   vantry_com_bench.exe --activate PROGID COUNT
//                                        COUNT activations between two marker events, for a
//                                        trace of the wineserver's requests (WINEDEBUG=+server)
//   vantry_com_bench.exe --requests COUNT | --held-requests COUNT
//                                        COUNT web requests on one thread (by ProgID, or through
//                                        a held class factory) between two marker events
//   vantry_com_bench.exe --fetched-reads ROUNDS [Vantry.dll]
//                                        only the reads after each fetch, for a profiler beside it
//   vantry_com_bench.exe --load THREADS progid|held|host
//                                        one load for five seconds, for a profiler beside it
#include <windows.h>
#include <objbase.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchCheck.h"
#include "ComClientKit.h"
#include "LoadedModules.h"
#include "MinimalClass.h"
#include "MemberCosts.h"
#include "ObjectMemory.h"
#include "ScriptFigures.h"
#include "WebServerLoad.h"
#include "Vantry_h.h"
#include "CallTimer.h"
#include "bench/TableBytes.h"
#include "platform/win32/DirectoryClientInterfaces.h"
#include "platform/win32/WinHandles.h"

namespace vantry::bench {
namespace {

using win32::ComPtr;

// Takes doubles only, so every pattern must use floating conversions, whole counts included
// (%.0f); arguments beyond the pattern's own are ignored. Text past 159 characters is cut, and a
// line needing more than three values is joined from several calls.
std::string format(const char* pattern, double a, double b = 0, double c = 0) {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, pattern, a, b, c);
    return buffer;
}

// The report: one line per figure with its goal, detail lines under it.
class Report {
public:
    void goal(const std::string& figure, const std::string& measured, double ratio, double limit) {
        // Smaller is better here. A ratio that is not a number, as from 0 / 0, compares false and
        // so counts as not met.
        const bool met = ratio <= limit;
        lines_.push_back(pad(figure, 57) + " " + pad(measured, 34) + format(" %6.2fx  <= %4.2gx  ", ratio, limit) +
                         (met ? "met" : "NOT MET"));
        allMet_ = allMet_ && met;
    }
    // A figure that must reach `least` or more.
    void goalAtLeast(const std::string& figure, const std::string& measured, double ratio, double least) {
        const bool met = ratio >= least;
        lines_.push_back(pad(figure, 57) + " " + pad(measured, 34) + format(" %6.2fx  >= %4.2gx  ", ratio, least) +
                         (met ? "met" : "NOT MET"));
        allMet_ = allMet_ && met;
    }
    void note(const std::string& text) { lines_.push_back("    " + text); }
    void print() const {
        std::printf("\n==== Vantry.dll under Wine: what a page feels (one run, ratios side by side) ====\n");
        std::printf("%-57s %-34s %7s  %7s\n", "figure", "measured", "ratio", "goal");
        for (const std::string& line : lines_) std::printf("%s\n", line.c_str());
        std::printf("every goal met: %s\n", allMet_ ? "yes" : "no");
    }

private:
    // Pads but does not cut: a figure longer than its column, like the one on the smallest class's
    // activations, pushes the rest of its line to the right instead of losing words. The widths 57
    // and 34 must match the heading in print.
    static std::string pad(std::string s, size_t width) {
        if (s.size() < width) s.append(width - s.size(), ' ');
        return s;
    }
    std::vector<std::string> lines_;
    bool allMet_ = true;
};

// Cuts at the last backslash and drops it, so Z:\build\hostlink.dll gives Z:\build; a path without
// one comes back whole.
std::wstring folderOf(const char* unixPath) {
    std::wstring path = comkit::windowsPath(unixPath);
    return path.substr(0, path.find_last_of(L'\\'));
}

struct DirectoryClientCreation {
    double ms;
    bool made;
};

// What a ZelvanInfo's construction spends on the outside directory client: CoCreateInstance
// of its class, as the object makes it.
DirectoryClientCreation timeDirectoryClientCreation() {
    bool made = false;
    auto create = [&made] {
        IUnknown* client = nullptr;
        // The pointer is released inside the timed function, so the figure covers a whole creation
        // and release and no client outlives its pass.
        if (SUCCEEDED(::CoCreateInstance(win32::CLSID_DirectoryClient, nullptr, CLSCTX_SERVER, IID_IUnknown,
                                         reinterpret_cast<void**>(&client))) && client) {
            made = true;
            client->Release();
        }
    };
    const double ns = bestNsPerCall(5, 20.0, create)[0];
    return {ns / 1e6, made};
}

void reportScripts(Report& report, const std::wstring& hostFolder) {
    const std::wstring scripts = comkit::windowsPath(VANTRY_BENCH_SCRIPTS);
    auto vbs = runScriptFigures(scripts + L"\\refresh_bench.vbs", hostFolder);
    auto js = runScriptFigures(scripts + L"\\refresh_bench.js", hostFolder);

    // Figures are taken with at(), so a name the scripts did not print throws and ends the run
    // instead of entering the report as zero.
    const double vbsRefresh = vbs.at("vbs.refresh"), vbsLen = vbs.at("vbs.builtin"), vbsEmpty = vbs.at("vbs.empty");
    report.goal("VBScript 1200-tag refresh / loop around Len", format("%.2f ms / %.2f ms", vbsRefresh, vbsLen),
                vbsRefresh / vbsLen, 1.1);
    report.note(format("the loop around nothing: %.2f ms; refresh / empty loop %.1fx", vbsEmpty, vbsRefresh / vbsEmpty));
    const double jsRefresh = js.at("js.refresh"), jsAbs = js.at("js.builtin"), jsEmpty = js.at("js.empty");
    report.goal("JScript 1200-tag refresh / loop around Math.abs", format("%.2f ms / %.2f ms", jsRefresh, jsAbs),
                jsRefresh / jsAbs, 2.0);
    report.note(format("the loop around nothing: %.2f ms; refresh / empty loop %.1fx", jsEmpty, jsRefresh / jsEmpty));

    const double dictionary = vbs.at("vbs.create_Scripting.Dictionary");
    for (const char* progId : {"Vantry.DBInterface", "Vantry.ZelvanInfo"}) {
        // The key must be spelled as the script prints it, for instance
        // vbs.create_Vantry.ZelvanInfo. Both classes are set against the same Dictionary figure
        // from the same script run, so the machine's speed largely cancels out.
        const double created = vbs.at(std::string("vbs.create_") + progId);
        report.goal(std::string("create+release ") + progId + " / Scripting.Dictionary",
                    format("%.3f ms / %.3f ms", created, dictionary), created / dictionary, 1.5);
    }
    report.note("each from VBScript: Set o = CreateObject(...), then Set o = Nothing");
    const DirectoryClientCreation client = timeDirectoryClientCreation();
    report.note(format("ZelvanInfo's construction makes the outside directory client: CoCreateInstance of its class "
                       "from this process %.3f ms",
                       client.ms) +
                (client.made ? "" : ", failing (not registered here)"));
}

// The goals hold for GetTag, the call a page makes for every tag it shows. The other members
// cost a few nanoseconds through the virtual table, less than clearing a VARIANT, so no
// dispatch can stay within a ratio of them: for those the report gives what dispatch adds.
void reportMemberCosts(Report& report, _DBInterface* db, IClassFactory* factory) {
    const FetchedReads fetched = measureFetchedReads(factory);
    // The text tags are the yardstick: 120 ns for a real against 100 ns for a text gives 1.2, the
    // most allowed.
    report.goal("GetTag after each fetch, per tag: real / text (vtable)",
                format("%.0f ns / %.0f ns", fetched.realNs, fetched.textNs), fetched.realNs / fetched.textNs, 1.2);
    const std::vector<MemberCost> costs = measureMemberCosts(db);
    for (const MemberCost& c : costs) {
        // Only labels that begin with these six letters get goals; renaming them in
        // measureMemberCosts would drop the goals without any error.
        if (c.label.compare(0, 6, "GetTag") != 0) continue;
        report.goal(c.label + ", by name / vtable (C++)",
                    format("%.0f ns / %.0f ns", c.byNameNs, c.vtableNs), c.byNameNs / c.vtableNs, 2.0);
        report.goal(c.label + ", by id / vtable (C++)", format("%.0f ns / %.0f ns", c.byIdNs, c.vtableNs),
                    c.byIdNs / c.vtableNs, 1.5);
    }
    for (const MemberCost& c : costs) {
        // Shows dispatch as a difference, which stays meaningful where the ratio does not: 5 ns
        // and 45 ns by id read as +40.
        report.note(c.label + ": " + format("vtable %.0f ns, by id %.0f ns (+%.0f)", c.vtableNs, c.byIdNs,
                                            c.byIdNs - c.vtableNs) +
                    format(", by name %.0f ns (+%.0f)", c.byNameNs, c.byNameNs - c.vtableNs));
    }
}

// How loaded the machine is while the threads run: the threads scale only as far as there
// are cores left to them.
std::string machineLoad() {
    SYSTEM_INFO info;
    ::GetSystemInfo(&info);
    std::string load = "unknown";
    // Wine maps drive Z: to the Unix root by default, so this reads Linux's /proc/loadavg. Where
    // it cannot be opened the text stays unknown and the run goes on.
    if (FILE* file = std::fopen("Z:\\proc\\loadavg", "r")) {
        char line[64] = {};
        // Keeps the part before the first space, the one-minute average: 0.52 0.48 0.40 1/300 4321
        // gives 0.52.
        if (std::fgets(line, sizeof line, file)) load = std::string(line, std::strcspn(line, " "));
        std::fclose(file);
    }
    return std::to_string(info.dwNumberOfProcessors) + " cores, load average " + load;
}

// Requests per second of `count` processes of this program together, each serving on one
// thread through its held factory for five seconds (--load 1 held).
double heldRequestsOfProcesses(int count) {
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    struct Child {
        win32::UniqueHandle process, output;
    };
    std::vector<Child> children;
    for (int i = 0; i < count; ++i) {
        // The child must inherit the writing end, so the pipe is made inheritable; the reading end
        // then loses that flag, or the children would hold copies of it too.
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE read = nullptr, write = nullptr;
        if (!::CreatePipe(&read, &write, &inherit, 0)) break;
        // Both ends close by themselves when the pass ends or breaks off, unless moved away. The
        // parent's writing end has to go: while it stayed open, ReadFile below would never see the
        // end of the child's output.
        win32::UniqueHandle reading(read), writing(write);
        ::SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW start{};
        start.cb = sizeof start;
        start.dwFlags = STARTF_USESTDHANDLES;
        start.hStdOutput = write;
        start.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
        PROCESS_INFORMATION made{};
        // CreateProcessW may write into its command line, so this is a string of its own and not a
        // literal; the quotes keep a path with spaces in one piece.
        std::wstring line = L"\"" + std::wstring(self) + L"\" --load 1 held";
        if (!::CreateProcessW(self, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start, &made)) break;
        ::CloseHandle(made.hThread);
        children.push_back({win32::UniqueHandle(made.hProcess), std::move(reading)});
    }
    double total = 0;
    // All children are started before the first is read, which is what makes the load a joint one.
    // Each output is read to its end before the wait, since a child blocked on a full pipe would
    // not exit.
    for (Child& child : children) {
        std::string text;
        char buffer[256];
        DWORD got = 0;
        while (::ReadFile(child.output.get(), buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
        ::WaitForSingleObject(child.process.get(), INFINITE);
        // Looks for the line that run prints in Load mode, then goes back to the newline before
        // it, so that 1234 requests/s adds 1234 and the DLL path line above is passed over. A
        // child that printed no figure adds nothing.
        const size_t at = text.rfind(" requests/s");
        if (at == std::string::npos) continue;
        const size_t from = text.find_last_of("\n", at);
        total += std::atof(text.c_str() + (from == std::string::npos ? 0 : from + 1));
    }
    return total;
}

void reportWebServer(Report& report, HMODULE hostlink) {
    const std::string before = machineLoad();
    // The list must begin with 1 and end with 8, because front and back are taken as those two
    // runs and the texts below name them.
    const std::vector<LoadFigures> runs = measureWebServerLoad({1, 2, 4, 8}, 3.0, hostlink);
    const LoadFigures& one = runs.front();
    const LoadFigures& eight = runs.back();
    // The COM runtime's own ceiling: the smallest class activated as a request activates.
    const double floorOne = activationsPerSecond(1, 3.0, kMinimalProgId);
    // Needs the smallest class to be registered, which run does beforehand; otherwise every
    // activation fails and activationsPerSecond throws.
    const double floorEight = activationsPerSecond(8, 3.0, kMinimalProgId);
    report.goalAtLeast("by ProgID, 8 threads: requests/s / the smallest class's activations/s",
                       format("%.0f / %.0f", eight.requestsPerSecond, floorEight),
                       eight.requestsPerSecond / floorEight, 0.9);
    report.note(format("the smallest class's activations/s: %.0f from 1 thread, %.0f from 8 (%.2fx)", floorOne,
                       floorEight, floorEight / floorOne));
    // Scaling, not speed: 8 threads must serve at least four times what one does, so 20000 against
    // 4000 gives 5.00x and passes.
    report.goalAtLeast("class factory held per thread: 8 threads' requests/s / 1's",
                       format("%.0f / %.0f", eight.heldFactoryRequestsPerSecond, one.heldFactoryRequestsPerSecond),
                       eight.heldFactoryRequestsPerSecond / one.heldFactoryRequestsPerSecond, 4.0);
    const ActivationParts parts = measureActivationParts(L"Vantry.DBInterface");
    const ActivationParts floor = measureActivationParts(kMinimalProgId);
    report.goal("a request's activation: Vantry / the smallest class",
                format("%.0f us / %.0f us", parts.requestUs, floor.requestUs), parts.requestUs / floor.requestUs,
                1.15);
    // The limit is an absolute time put as a ratio, because goal compares only ratios: 12 us gives
    // 0.80x.
    report.goal("Vantry's own CreateInstance + Release / 15 us", format("%.1f us / 15 us", parts.componentUs),
                parts.componentUs / 15.0, 1.0);
    report.note(format("1 thread: creation+release %.0f us of a %.0f us request (%.2f)", one.activationUs,
                       one.requestUs, one.activationUs / one.requestUs) +
                "; the share that the COM runtime's registry round trips set");
    report.note(format("activation, best of rounds: CLSIDFromProgID %.0f us, CoGetClassObject %.0f us (the COM "
                       "runtime's registry lookups),",
                       parts.progIdUs, parts.classObjectUs) +
                format(" the factory's CreateInstance + Release %.0f us", parts.componentUs));
    report.note(format("   the smallest in-process class, the same way: CLSIDFromProgID %.0f us, CoGetClassObject "
                       "%.0f us, CreateInstance + Release %.0f us",
                       floor.progIdUs, floor.classObjectUs, floor.componentUs));
    report.note(format("   a request's activation (CLSIDFromProgID + CoCreateInstance + Release): Vantry %.0f us, "
                       "the smallest class %.0f us (%.2fx)",
                       parts.requestUs, floor.requestUs, parts.requestUs / floor.requestUs));
    for (const LoadFigures& f : runs) {
        // What is left of a request after activation and host calls: 1000 us less 400 and 250 is
        // 350. The host part comes from a separate run, so this is an estimate and not a timed
        // stretch.
        const double rest = f.requestUs - f.activationUs - f.hostUs;
        report.note(format("%.0f threads: %.0f requests/s", f.threads, f.requestsPerSecond) +
                    format(" (%.2fx one thread); a request %.0f us", f.requestsPerSecond / one.requestsPerSecond,
                           f.requestUs) +
                    format(": activation %.0f us (release %.0f us), host calls", f.activationUs, f.releaseUs) +
                    format(" %.0f us, the rest %.0f us", f.hostUs, rest) +
                    format(" (the 50 GetTag %.0f us)", f.getTagUs));
        report.note(format("   each thread holding its class factory: %.0f requests/s (%.2fx one thread)",
                           f.heldFactoryRequestsPerSecond,
                           f.heldFactoryRequestsPerSecond / one.heldFactoryRequestsPerSecond));
        report.note(format("   the host calls alone: %.0f requests/s (%.2fx one thread)", f.hostOnlyRequestsPerSecond,
                           f.hostOnlyRequestsPerSecond / one.hostOnlyRequestsPerSecond) +
                    (f.failures ? format(", %.0f FAILED requests", static_cast<double>(f.failures)) : ""));
    }
    report.note(format("by ProgID, 8 threads' requests/s / 1 thread's: %.0f / %.0f (%.2fx)", eight.requestsPerSecond,
                       one.requestsPerSecond, eight.requestsPerSecond / one.requestsPerSecond));
    report.goalAtLeast("simulated host alone: 8 threads' requests/s / 1 thread's",
                       format("%.0f / %.0f", eight.hostOnlyRequestsPerSecond, one.hostOnlyRequestsPerSecond),
                       eight.hostOnlyRequestsPerSecond / one.hostOnlyRequestsPerSecond, 5.0);
    long failures = 0;
    for (const LoadFigures& f : runs) failures += f.failures;
    // The count itself stands as the ratio and the limit is zero, so a single failed request in
    // any of the runs leaves the goal unmet.
    report.goal("web server: failed requests", format("%.0f", static_cast<double>(failures)),
                static_cast<double>(failures), 0);
    const double heapOne = heapBlocksPerSecond(1, 1.0), heapEight = heapBlocksPerSecond(8, 1.0);
    report.note(format("the process heap: %.1f million blocks/s from 1 thread, %.1f million from 8 together (%.2fx)",
                       heapOne / 1e6, heapEight / 1e6, heapEight / heapOne));
    const double bstrOne = bstrsPerSecond(1, 1.0), bstrEight = bstrsPerSecond(8, 1.0);
    report.note(format("the automation runtime's BSTRs: %.1f million/s from 1 thread, %.1f million from 8 together "
                       "(%.2fx)",
                       bstrOne / 1e6, bstrEight / 1e6, bstrEight / bstrOne));
    // Set against one thread here, not eight: if processes scale where threads did not, the limit
    // lies in something that the threads of one process share.
    const double processes = heldRequestsOfProcesses(8);
    report.note(format("8 processes of one thread each, holding their factories: %.0f requests/s (%.2fx one thread "
                       "of this process): what stops the threads is inside the process",
                       processes, processes / one.heldFactoryRequestsPerSecond));
    // The second load reading is taken only now, after the runs, and so contains the load of the
    // benchmark's own threads and processes.
    report.note("machine while measuring: before " + before + "; after " + machineLoad());
}

void reportMemory(Report& report, IClassFactory* factory) {
    const ObjectMemory memory = measureObjectMemory(factory, IID__DBInterface);
    const double tables = static_cast<double>(kTableBytes);
    report.goal("memory per DBInterface (resident) / its tables",
                format("%.0f KB / %.0f KB", memory.residentBytes / 1024, tables / 1024), memory.residentBytes / tables,
                1.0);
    report.note(format("heap bytes per object: %.0f KB (%.2fx the tables)", memory.heapBytes / 1024,
                       memory.heapBytes / tables));
    const ObjectMemory full = measureFullPageMemory(factory);
    report.note(format("with one page of 1200 tags registered and read, host library's share included: "
                       "%.0f KB resident, %.0f KB heap",
                       full.residentBytes / 1024, full.heapBytes / 1024));
}

// Measuring another build's DLL registers that one in the suites' prefix; on the way out,
// however the run ends, this build's registration is written back for the suites.
class OwnRegistrationBack {
public:
    // Compares the path texts, not the files: this build's DLL under another spelling counts as a
    // different one, which only means one more registration. The pointer is not kept.
    explicit OwnRegistrationBack(const char* measured) : needed_(std::strcmp(measured, VANTRY_DLL_PATH) != 0) {}
    ~OwnRegistrationBack() {
        if (!needed_) return;
        // An exception leaving a destructor ends the program, and this one may run while another
        // is already unwinding, so a failure is only printed.
        try {
            comkit::VantryDll own(VANTRY_DLL_PATH);
            if (FAILED(own.registerServer()))
                std::fprintf(stderr, "vantry_com_bench: this build's DllRegisterServer failed\n");
        } catch (const std::exception& e) {
            std::fprintf(stderr, "vantry_com_bench: this build's registration not restored: %s\n", e.what());
        }
    }
    OwnRegistrationBack(const OwnRegistrationBack&) = delete;
    OwnRegistrationBack& operator=(const OwnRegistrationBack&) = delete;

private:
    bool needed_;
};

// The floor class registered as a component registers itself, and the DLL let go again: the
// COM runtime loads it as it loads Vantry.dll.
void registerMinimalClass() {
    win32::UniqueLibrary dll(::LoadLibraryW(comkit::windowsPath(MINIMAL_CLASS_DLL_PATH).c_str()));
    HRESULT(STDAPICALLTYPE * registerServer)() = nullptr;
    // The module is tested first, so that no export is sought in a null handle. The DLL is freed
    // on return, so the function pointer must not outlive this call.
    if (!dll || !comkit::findExport(dll.get(), "DllRegisterServer", registerServer))
        throw std::runtime_error("cannot load MinimalClass.dll");
    check(registerServer(), "MinimalClass DllRegisterServer");
}

enum class Mode { Everything, WebServer, Activate, Requests, Load, FetchedReads };

// The last two parameters change meaning with the mode: count is a number of activations, requests
// or rounds, but in Load it packs kind and threads together, and in Requests progId serves only as
// a flag, null for activation by ProgID and otherwise a held factory. The order of the first
// declarations matters because destruction runs backwards: the measured DLL goes first, then the
// registration is restored, with the host library still loaded.
int run(Mode mode, const char* dllPath, const wchar_t* progId, int count) {
    comkit::SimulatedHost host(HOSTLINK_DLL_PATH);  // first: Vantry.dll then finds it by name
    OwnRegistrationBack restore(dllPath);           // after the measured DLL is unloaded
    comkit::VantryDll vantry(dllPath);
    // Comes after restore exists, so that a throw from here on still brings this build's
    // registration back.
    check(vantry.registerServer(), "DllRegisterServer");  // for the scripts' CreateObject
    registerMinimalClass();
    std::printf("Vantry.dll: %ls\n", vantry.path.c_str());
    if (mode == Mode::Activate) {
        activateBetweenMarkers(progId, 1);  // the first loads the DLL and its type library
        activateBetweenMarkers(progId, count);
        return 0;
    }
    if (mode == Mode::Load) {
        // Unpacks what main packed: 8 is 8 threads by ProgID, 1008 is 8 threads with held
        // factories, 2008 is 8 on the host alone. Thread counts must therefore stay below 1000.
        const LoadKind kind = count / 1000 == 0 ? LoadKind::ByProgId
                              : count / 1000 == 1 ? LoadKind::HeldFactory : LoadKind::HostOnly;
        // heldRequestsOfProcesses searches a child's output for this wording, so the two must
        // change together.
        std::printf("%.0f requests/s\n", requestsPerSecond(count % 1000, 5.0, kind, host.module.get()));
        return 0;
    }
    if (mode == Mode::Requests) {
        requestsBetweenMarkers(count, progId != nullptr);
        return 0;
    }

    ComPtr<IClassFactory> factory;
    // The factory comes straight from the loaded DLL and not through the registry, so the member
    // and memory figures belong to the DLL at dllPath.
    check(vantry.getClassObject(CLSID_DBInterface, IID_IClassFactory, factory.put_void()), "DllGetClassObject");
    if (mode == Mode::FetchedReads) {
        for (int round = 0; round < count; ++round) {
            const FetchedReads fetched = measureFetchedReads(factory.get());
            std::printf("GetTag after each fetch, per tag: real %.0f ns, text %.0f ns\n", fetched.realNs, fetched.textNs);
        }
        return 0;
    }
    ComPtr<_DBInterface> db;
    check(factory->CreateInstance(nullptr, IID__DBInterface, db.put_void()), "CreateInstance");

    Report report;
    if (mode == Mode::Everything) reportScripts(report, folderOf(HOSTLINK_DLL_PATH));
    reportWebServer(report, host.module.get());
    if (mode == Mode::Everything) {
        reportMemberCosts(report, db.get(), factory.get());
        reportMemory(report, factory.get());
    }
    report.print();
    return 0;
}

}  // namespace
}  // namespace vantry::bench

int main(int argc, char** argv) {
    using vantry::bench::Mode;
    // Lives outside the try block and so outlasts the COM objects that run makes on this thread;
    // worker threads open their own. Exit code 2 means the apartment could not be opened, 1 an
    // exception.
    vantry::comkit::ApartmentScope apartment;
    if (!apartment.ok()) return 2;
    try {
        const std::string first = argc > 1 ? argv[1] : "";
        if (first == "--web") return vantry::bench::run(Mode::WebServer, VANTRY_DLL_PATH, nullptr, 0);
        if (first == "--activate" && argc == 4) {
            // Widening byte by byte suits ASCII ProgIDs. The temporary wide string lives until run
            // returns, so the pointer passed stays good.
            const std::string progId = argv[2];
            return vantry::bench::run(Mode::Activate, VANTRY_DLL_PATH, std::wstring(progId.begin(), progId.end()).c_str(),
                                      std::atoi(argv[3]));
        }
        if (first == "--load" && argc == 4) {
            const std::string kind = argv[3];
            // Adds 1000 for held and 2000 for host to the thread count, so --load 8 held becomes
            // 1008; any other word counts as progid.
            const int code = (kind == "held" ? 1000 : kind == "host" ? 2000 : 0) + std::atoi(argv[2]);
            return vantry::bench::run(Mode::Load, VANTRY_DLL_PATH, nullptr, code);
        }
        if (first == "--fetched-reads" && argc >= 3)
            return vantry::bench::run(Mode::FetchedReads, argc > 3 ? argv[3] : VANTRY_DLL_PATH, nullptr,
                                      std::atoi(argv[2]));
        if ((first == "--requests" || first == "--held-requests") && argc == 3)
            return vantry::bench::run(Mode::Requests, VANTRY_DLL_PATH, first == "--held-requests" ? L"" : nullptr,
                                      std::atoi(argv[2]));
        return vantry::bench::run(Mode::Everything, argc > 1 ? argv[1] : VANTRY_DLL_PATH, nullptr, 0);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vantry_com_bench: %s\n", e.what());
        return 1;
    }
}
