// A 64-bit automation client of Vantry, which such a process can only reach through the
// surrogate VantryHost.exe. Each case is one run: vantry_client64 CASE; it prints
// "ALL CHECKS PASSED" when nothing failed. The cases:
//   by-name        the page road through IDispatch, error info in EXCEPINFO
//   vtable         the page road through _DBInterface's virtual table, the fault's code
//   shared         two clients and objects of both classes in one VantryHost.exe
//   parallel-waits two objects waiting in GetNextUpdate at once
//   exit           the surrogate stays while an object lives and leaves after its release
//   client-dies    a client that ends without releasing does not keep the surrogate
//   idle-timer     an object's idle timer ticks in the surrogate: it closes an unused page
//   in-process-32 SCRIPT  a 32-bit cscript runs SCRIPT with its objects in its own process
//   hold           (helper) creates objects, says so, and waits to be told to end
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>
#include <tlhelp32.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "ComClientKit.h"
#include "Vantry_h.h"

namespace {

using vantry::comkit::ApartmentScope;
using vantry::comkit::bstr;
using vantry::comkit::byRefShortArg;
using vantry::comkit::DispatchException;
using vantry::comkit::invokeByName;
using vantry::comkit::nullArg;
using vantry::comkit::shortArg;
using vantry::comkit::stringArg;
using vantry::comkit::text;
using vantry::win32::ComPtr;
using vantry::win32::UniqueBstr;
using vantry::win32::UniqueHandle;
using vantry::win32::UniqueVariant;
using Clock = std::chrono::steady_clock;

const wchar_t kConnect[] = L"plant=demo;loops=12;seed=1";
// A plant that scans once a minute, first a minute after a fresh surrogate made it: within
// the case's half minute GetNextUpdate finds no change and waits its full twenty polls.
const wchar_t kStillPlant[] = L"plant=demo;loops=4;seed=1;scan=60000";
const wchar_t kHeldEvent[] = L"VantryClient64Held";
const wchar_t kReleaseEvent[] = L"VantryClient64Release";

int failures = 0;

void check(const char* label, bool ok, const std::string& detail = std::string()) {
    if (ok) return;
    std::printf("FAIL %s%s%s\n", label, detail.empty() ? "" : ": ", detail.c_str());
    ++failures;
}

std::string narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

std::string hex(HRESULT hr) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(hr));
    return text;
}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The processes running VantryHost.exe now.
int surrogateCount() {
    UniqueHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (snapshot.get() == INVALID_HANDLE_VALUE) return -1;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    int count = 0;
    for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more; more = ::Process32NextW(snapshot.get(), &entry)) {
        if (::lstrcmpiW(entry.szExeFile, L"VantryHost.exe") == 0) ++count;
    }
    return count;
}

// Seconds until no VantryHost.exe runs, or -1 when one still runs after `limit` seconds.
double secondsUntilNoSurrogate(double limit) {
    const Clock::time_point start = Clock::now();
    while (surrogateCount() > 0) {
        if (secondsSince(start) > limit) return -1;
        ::Sleep(100);
    }
    return secondsSince(start);
}

template <typename T>
ComPtr<T> create(REFCLSID clsid, REFIID iid, const char* what) {
    ComPtr<T> object;
    HRESULT hr = ::CoCreateInstance(clsid, nullptr, CLSCTX_ALL, iid, object.put_void());
    check(what, SUCCEEDED(hr) && object, "CoCreateInstance " + hex(hr));
    return object;
}

// ---- through IDispatch, as a script calls ----

struct Call {
    HRESULT hr;
    UniqueVariant result;
    DispatchException exception;
};

Call call(IDispatch* object, const wchar_t* name, std::vector<VARIANT> args = {}) {
    Call c;
    c.hr = invokeByName(object, name, args, c.result.get(), &c.exception);
    return c;
}

std::wstring textOf(const Call& c) {
    return V_VT(c.result.get()) == VT_BSTR ? text(V_BSTR(c.result.get())) : L"<not a string>";
}

short shortOf(const Call& c) { return V_VT(c.result.get()) == VT_I2 ? V_I2(c.result.get()) : short(-32768); }

void pageRoadByName() {
    ApartmentScope apartment;
    ComPtr<IDispatch> db = create<IDispatch>(CLSID_DBInterface, IID_IDispatch, "DBInterface by name");
    if (!db) return;
    check("Test", textOf(call(db.get(), L"Test")) == L"Functional test verified.");
    UniqueBstr connect = bstr(kConnect);
    check("DBConnect", shortOf(call(db.get(), L"DBConnect", {stringArg(connect.get())})) == 0);
    short page = shortOf(call(db.get(), L"NewPage"));
    check("NewPage", page == 0, std::to_string(page));
    check("GetLastErrMsg", textOf(call(db.get(), L"GetLastErrMsg")) == L"Last Open OK");
    UniqueBstr pvName = bstr(L"FIC101.PV"), spName = bstr(L"FIC101.SP"), modeName = bstr(L"FIC101.MODE");
    short pv = shortOf(call(db.get(), L"AddTagName", {stringArg(pvName.get()), shortArg(0), shortArg(2), shortArg(page)}));
    short sp = shortOf(call(db.get(), L"AddTagName", {stringArg(spName.get()), shortArg(0), shortArg(2), shortArg(page)}));
    short mode = shortOf(call(db.get(), L"AddTagName", {stringArg(modeName.get()), shortArg(0), shortArg(1), shortArg(page)}));
    check("AddTagName", pv == 1 && sp == 2 && mode == 3);
    short pageVariable = page;
    check("HandleCnt by reference", shortOf(call(db.get(), L"HandleCnt", {byRefShortArg(&pageVariable)})) == 3);
    check("GetTag of the mode", textOf(call(db.get(), L"GetTag", {shortArg(mode), shortArg(page)})) == L"AUTO");
    UniqueBstr value = bstr(L"120");
    check("PutTag", textOf(call(db.get(), L"PutTag", {stringArg(value.get()), shortArg(sp), shortArg(page)})) ==
                        L"FIC101.SP set to 120.0 M3/H");
    Call changed = call(db.get(), L"GetNextUpdate", {shortArg(page)});
    check("GetNextUpdate", shortOf(changed) >= 1 && shortOf(changed) <= 3, std::to_string(shortOf(changed)));

    UniqueBstr to = bstr(L"FIC101.SP");
    Call fault = call(db.get(), L"MoveTags", {nullArg(), stringArg(to.get()), shortArg(0), shortArg(page)});
    check("MoveTags(Null) raises", fault.hr == DISP_E_EXCEPTION, hex(fault.hr));
    check("EXCEPINFO scode", fault.exception.scode == static_cast<HRESULT>(0x800A000D), hex(fault.exception.scode));
    check("EXCEPINFO description", fault.exception.description == L"Type mismatch", narrow(fault.exception.description));
    check("EXCEPINFO source", fault.exception.source == L"Vantry.DBInterface", narrow(fault.exception.source));
    check("usable after the fault", textOf(call(db.get(), L"GetTag", {shortArg(mode), shortArg(page)})) == L"AUTO");

    ComPtr<IDispatch> zelvan = create<IDispatch>(CLSID_ZelvanInfo, IID_IDispatch, "ZelvanInfo by name");
    if (zelvan) {
        UniqueBstr server = bstr(L"NOSERVER");
        Call count = call(zelvan.get(), L"NumDataSources", {stringArg(server.get())});
        check("NumDataSources", V_VT(count.result.get()) == VT_I2 && V_I2(count.result.get()) == 0);
    }
    check("PageDone", shortOf(call(db.get(), L"PageDone", {shortArg(page)})) == 0);
    check("DBClose", shortOf(call(db.get(), L"DBClose", {shortArg(page)})) == 0);
}

// ---- through the virtual table, as an early-bound client calls ----

std::wstring take(BSTR value) {
    UniqueBstr owned(value);
    return text(owned.get());
}

void pageRoadThroughVtable() {
    ApartmentScope apartment;
    ComPtr<_DBInterface> db = create<_DBInterface>(CLSID_DBInterface, IID__DBInterface, "DBInterface vtable");
    if (!db) return;
    BSTR out = nullptr;
    check("Test", SUCCEEDED(db->Test(&out)) && take(out) == L"Functional test verified.");
    UniqueBstr connect = bstr(kConnect);
    short result = -1, page = -1;
    check("DBConnect", SUCCEEDED(db->DBConnect(connect.get(), &result)) && result == 0);
    check("NewPage", SUCCEEDED(db->NewPage(&page)) && page == 0);
    UniqueBstr modeName = bstr(L"FIC101.MODE");
    short mode = 0;
    check("AddTagName", SUCCEEDED(db->AddTagName(modeName.get(), 0, 1, page, &mode)) && mode == 1);
    out = nullptr;
    check("GetTag", SUCCEEDED(db->GetTag(mode, page, &out)) && take(out) == L"AUTO");
    short handle = 1, pageVariable = page;
    out = nullptr;
    check("RetTagName", SUCCEEDED(db->RetTagName(&handle, &pageVariable, &out)) &&
                            take(out) == L"FIC101.MODE" + std::wstring(69, L' '));
    check("RetTagName leaves its in/out arguments", handle == 1 && pageVariable == page);
    short count = -1;
    check("HandleCnt", SUCCEEDED(db->get_HandleCnt(&pageVariable, &count)) && count == 1);

    VARIANT none = nullArg();
    UniqueVariant to;
    V_VT(to.get()) = VT_BSTR;
    V_BSTR(to.get()) = ::SysAllocString(L"FIC101.SP");
    out = nullptr;
    HRESULT hr = db->MoveTags(none, *to.get(), 0, page, &out);
    take(out);
    check("MoveTags(Null) fails", hr == static_cast<HRESULT>(0x800A000D), hex(hr));
    ComPtr<ISupportErrorInfo> supports = db.try_query<ISupportErrorInfo>(IID_ISupportErrorInfo);
    check("ISupportErrorInfo", supports && supports->InterfaceSupportsErrorInfo(IID__DBInterface) == S_OK);
    // Windows' channel carries the object's error info back with a failed call; Wine 8's
    // carries none between processes, so through the virtual table only the code is sure to
    // arrive here (by name, EXCEPINFO carries it). What does arrive must be the member's.
    ComPtr<IErrorInfo> error;
    if (::GetErrorInfo(0, error.put()) == S_OK && error) {
        BSTR description = nullptr, source = nullptr;
        error->GetDescription(&description);
        error->GetSource(&source);
        const std::wstring d = take(description), s = take(source);
        check("error description", d == L"Type mismatch", narrow(d));
        check("error source", s == L"Vantry.DBInterface", narrow(s));
    }
    out = nullptr;
    check("usable after the fault", SUCCEEDED(db->GetTag(mode, page, &out)) && take(out) == L"AUTO");
    check("PageDone", SUCCEEDED(db->PageDone(page, &result)) && result == 0);
}

// ---- one surrogate for everyone ----

// Runs this program again in `mode`; the child's handle.
UniqueHandle startSelf(const wchar_t* mode) {
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring command = L"\"" + std::wstring(path) + L"\" " + mode;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return UniqueHandle();
    ::CloseHandle(process.hThread);
    return UniqueHandle(process.hProcess);
}

UniqueHandle namedEvent(const wchar_t* name) { return UniqueHandle(::CreateEventW(nullptr, TRUE, FALSE, name)); }

// The helper client: objects of both classes, held until told to end.
int hold() {
    ApartmentScope apartment;
    UniqueHandle held = namedEvent(kHeldEvent), release = namedEvent(kReleaseEvent);
    ComPtr<IDispatch> first = create<IDispatch>(CLSID_DBInterface, IID_IDispatch, "held DBInterface");
    ComPtr<IDispatch> second = create<IDispatch>(CLSID_DBInterface, IID_IDispatch, "held DBInterface");
    ComPtr<IDispatch> zelvan = create<IDispatch>(CLSID_ZelvanInfo, IID_IDispatch, "held ZelvanInfo");
    UniqueBstr connect = bstr(kConnect);
    check("held object connects", shortOf(call(first.get(), L"DBConnect", {stringArg(connect.get())})) == 0 &&
                                      shortOf(call(first.get(), L"NewPage")) == 0);
    ::SetEvent(held.get());
    HANDLE toldToEnd = release.get();
    while (::MsgWaitForMultipleObjects(1, &toldToEnd, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) {
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&message);
    }
    return failures == 0 ? 0 : 1;
}

// Starts the helper client and waits until it holds its objects.
UniqueHandle startHolder() {
    UniqueHandle held = namedEvent(kHeldEvent);
    ::ResetEvent(held.get());
    UniqueHandle child = startSelf(L"hold");
    check("helper client starts", static_cast<bool>(child));
    if (!child) return child;
    HANDLE waits[] = {held.get(), child.get()};
    DWORD woke = ::WaitForMultipleObjects(2, waits, FALSE, 60000);
    check("helper client holds its objects", woke == WAIT_OBJECT_0);
    return child;
}

void shared() {
    check("no surrogate before", secondsUntilNoSurrogate(15) >= 0);
    UniqueHandle release = namedEvent(kReleaseEvent);
    ::ResetEvent(release.get());
    UniqueHandle other = startHolder();
    {
        ApartmentScope apartment;
        ComPtr<IDispatch> a = create<IDispatch>(CLSID_DBInterface, IID_IDispatch, "DBInterface");
        ComPtr<IDispatch> b = create<IDispatch>(CLSID_ZelvanInfo, IID_IDispatch, "ZelvanInfo");
        check("one VantryHost.exe for two clients and six objects", surrogateCount() == 1,
              std::to_string(surrogateCount()));
        // A figure for the report, not a check: what a page pays for an object from the
        // running surrogate.
        const int creations = 20;
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < creations; ++i) create<IDispatch>(CLSID_DBInterface, IID_IDispatch, "DBInterface");
        std::printf("creating and releasing a DBInterface in the running surrogate: %.1f ms each\n",
                    secondsSince(start) * 1000 / creations);
        if (a) check("this client's object answers", textOf(call(a.get(), L"Test")) == L"Functional test verified.");
    }
    ::SetEvent(release.get());
    if (other) {
        check("helper client ends", ::WaitForSingleObject(other.get(), 30000) == WAIT_OBJECT_0);
        DWORD code = 1;
        ::GetExitCodeProcess(other.get(), &code);
        check("helper client's checks", code == 0);
    }
}

// One page waiting in GetNextUpdate on a plant that does not change; its seconds.
void waitForUpdate(double* seconds, short* answer) {
    ApartmentScope apartment;
    ComPtr<IDispatch> db = create<IDispatch>(CLSID_DBInterface, IID_IDispatch, "waiting DBInterface");
    if (!db) return;
    UniqueBstr connect = bstr(kStillPlant), name = bstr(L"FIC101.PV");
    call(db.get(), L"DBConnect", {stringArg(connect.get())});
    short page = shortOf(call(db.get(), L"NewPage"));
    short handle = shortOf(call(db.get(), L"AddTagName", {stringArg(name.get()), shortArg(0), shortArg(2), shortArg(page)}));
    call(db.get(), L"GetTag", {shortArg(handle), shortArg(page)});
    const Clock::time_point start = Clock::now();
    *answer = shortOf(call(db.get(), L"GetNextUpdate", {shortArg(page)}));
    *seconds = secondsSince(start);
}

void parallelWaits() {
    check("no surrogate before", secondsUntilNoSurrogate(15) >= 0);
    double alone = 0, first = 0, second = 0;
    short answer = -1, a1 = -1, a2 = -1;
    waitForUpdate(&alone, &answer);
    check("a wait with no change runs its polls", alone > 5 && answer == 0, std::to_string(alone));
    const Clock::time_point start = Clock::now();
    std::thread one(waitForUpdate, &first, &a1), two(waitForUpdate, &second, &a2);
    one.join();
    two.join();
    const double both = secondsSince(start);
    std::printf("GetNextUpdate alone %.2f s; two at once %.2f s and %.2f s, %.2f s in all\n", alone, first, second, both);
    check("two waits at once take about the time of one", both < alone * 1.5, std::to_string(both));
    check("both waits ran their polls", a1 == 0 && a2 == 0 && first > 5 && second > 5);
}

void exitAfterRelease() {
    check("no surrogate before", secondsUntilNoSurrogate(15) >= 0);
    {
        ApartmentScope apartment;
        const Clock::time_point start = Clock::now();
        ComPtr<IDispatch> db = create<IDispatch>(CLSID_DBInterface, IID_IDispatch, "DBInterface");
        if (!db) return;
        std::printf("the first creation, which starts VantryHost.exe: %.0f ms\n", secondsSince(start) * 1000);
        ::Sleep(8000);  // longer than the surrogate lingers without objects
        check("the surrogate stays while an object lives", surrogateCount() == 1);
        check("the object still answers", textOf(call(db.get(), L"Test")) == L"Functional test verified.");
    }
    const double seconds = secondsUntilNoSurrogate(30);
    std::printf("VantryHost.exe left %.2f s after the last release\n", seconds);
    check("the surrogate leaves a short while after the last release", seconds >= 3 && seconds < 15,
          std::to_string(seconds));
}

void clientDies() {
    check("no surrogate before", secondsUntilNoSurrogate(15) >= 0);
    UniqueHandle release = namedEvent(kReleaseEvent);
    ::ResetEvent(release.get());
    UniqueHandle holder = startHolder();
    if (!holder) return;
    check("its objects are in a surrogate", surrogateCount() == 1);
    ::TerminateProcess(holder.get(), 9);  // ends without releasing anything
    ::WaitForSingleObject(holder.get(), 30000);
    const double seconds = secondsUntilNoSurrogate(30);
    std::printf("VantryHost.exe left %.2f s after its client died\n", seconds);
    check("the surrogate leaves after its client died", seconds >= 0, std::to_string(seconds));
}

// The idle timer closes a page other than the first after about two minutes without use; a
// NewPage then reconnects it ("Last Open OK"). Had no tick come, it would reuse or add a page
// and leave the message of the refused user that page 1 was connected with.
void idleTimerTicks() {
    ApartmentScope apartment;
    ComPtr<IDispatch> db = create<IDispatch>(CLSID_DBInterface, IID_IDispatch, "DBInterface");
    if (!db) return;
    UniqueBstr connect = bstr(kConnect), name = bstr(L"FIC101.PV"), none = bstr(L""), refused = bstr(L"no such user!");
    call(db.get(), L"DBConnect", {stringArg(connect.get())});
    short first = shortOf(call(db.get(), L"NewPage"));
    short handle = shortOf(call(db.get(), L"AddTagName", {stringArg(name.get()), shortArg(0), shortArg(2), shortArg(first)}));
    call(db.get(), L"GetTag", {shortArg(handle), shortArg(first)});  // page 0 now holds a host handle
    call(db.get(), L"BeUser", {stringArg(none.get()), stringArg(refused.get())});
    short second = shortOf(call(db.get(), L"NewPage"));
    check("two pages", first == 0 && second == 1, std::to_string(first) + " " + std::to_string(second));
    const std::wstring refusal = textOf(call(db.get(), L"GetLastErrMsg"));
    check("page 1 connected with a refused user", refusal.rfind(L"DoDBConnect BeUser- ", 0) == 0, narrow(refusal));
    call(db.get(), L"BeUser", {stringArg(none.get()), stringArg(none.get())});

    ::Sleep(135000);  // twelve ticks of ten seconds, and a margin
    short again = shortOf(call(db.get(), L"NewPage"));
    const std::wstring message = textOf(call(db.get(), L"GetLastErrMsg"));
    check("the idle timer closed page 1, and NewPage connected it again",
          again == 1 && message == L"Last Open OK", std::to_string(again) + " " + narrow(message));
}

// A 32-bit client keeps its objects in its own process: no surrogate appears for it, not
// even for the few seconds that one would linger.
void inProcessFor32Bit(const std::wstring& script) {
    check("no surrogate before", secondsUntilNoSurrogate(15) >= 0);
    wchar_t folder[MAX_PATH] = {};
    ::GetSystemWow64DirectoryW(folder, MAX_PATH);
    std::wstring command = L"\"" + std::wstring(folder) + L"\\cscript.exe\" //nologo \"" + script + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        check("32-bit cscript starts", false);
        return;
    }
    UniqueHandle processHandle(process.hProcess), threadHandle(process.hThread);
    check("32-bit cscript ends", ::WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0);
    DWORD code = 1;
    ::GetExitCodeProcess(process.hProcess, &code);
    check("the script's checks", code == 0);
    check("no surrogate for a 32-bit client", surrogateCount() == 0);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring mode = argc > 1 ? argv[1] : L"";
    if (mode == L"hold") return hold();
    if (mode == L"by-name") pageRoadByName();
    else if (mode == L"vtable") pageRoadThroughVtable();
    else if (mode == L"shared") shared();
    else if (mode == L"parallel-waits") parallelWaits();
    else if (mode == L"exit") exitAfterRelease();
    else if (mode == L"client-dies") clientDies();
    else if (mode == L"idle-timer") idleTimerTicks();
    else if (mode == L"in-process-32" && argc > 2) inProcessFor32Bit(argv[2]);
    else {
        std::printf("usage: vantry_client64 by-name|vtable|shared|parallel-waits|exit|client-dies|idle-timer|in-process-32 SCRIPT\n");
        return 2;
    }
    if (failures == 0) std::printf("ALL CHECKS PASSED\n");
    else std::printf("%d CHECKS FAILED\n", failures);
    return failures == 0 ? 0 : 1;
}
