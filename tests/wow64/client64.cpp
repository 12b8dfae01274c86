// A 64-bit automation client of Vantry, which gets the 64-bit Vantry.dll in its own process.
// Each case is one run: vantry_client64 CASE [ARG]; it prints "ALL CHECKS PASSED" when
// nothing failed. The cases:
//   by-name        the page road through IDispatch, error info in EXCEPINFO, in-process
//   vtable         the page road through _DBInterface's virtual table, the fault's error info
//   many COUNT     COUNT requests of one object each in one worker thread; memory, handles
//                  and threads after a tenth of them and after all of them
//   first-activation  the first object after registering, timed: it must work at once
//   idle-timer     the idle timer ticks in a 64-bit worker that runs its messages: it
//                  closes an unused page
//   side-by-side DLL32 DLL64  unregistering either build leaves the other's registration
//   in-process-32 SCRIPT  a 32-bit cscript runs SCRIPT with the 32-bit DLL in its process
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>
#include <tlhelp32.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "ComClientKit.h"
#include "ProcessMeter.h"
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
using vantry::lifetimes::ProcessUsage;

const wchar_t kConnect[] = L"plant=demo;loops=12;seed=1";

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

// Where this process loaded Vantry.dll from, or "" when it has not: an in-process object's
// DLL is in the process.
std::wstring loadedVantry() {
    HMODULE module = ::GetModuleHandleW(L"Vantry.dll");
    if (!module) return std::wstring();
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(module, path, MAX_PATH);
    return path;
}

bool endsWithX64Dll(const std::wstring& path) {
    const std::wstring end = L"\\x64\\Vantry.dll";
    return path.size() >= end.size() && ::lstrcmpiW(path.c_str() + path.size() - end.size(), end.c_str()) == 0;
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
    check("the 64-bit DLL serves in this process", endsWithX64Dll(loadedVantry()), narrow(loadedVantry()));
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
    // In the process, the member's error info is the thread's: it must be there.
    ComPtr<IErrorInfo> error;
    check("the fault's error info", ::GetErrorInfo(0, error.put()) == S_OK && error);
    if (error) {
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

// ---- many objects over the life of one worker ----

int threadCount() {
    UniqueHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    if (snapshot.get() == INVALID_HANDLE_VALUE) return -1;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    int count = 0;
    const DWORD self = ::GetCurrentProcessId();
    for (BOOL more = ::Thread32First(snapshot.get(), &entry); more; more = ::Thread32Next(snapshot.get(), &entry)) {
        if (entry.th32OwnerProcessID == self) ++count;
    }
    return count;
}

int threadCountOf(DWORD process) {
    UniqueHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    if (snapshot.get() == INVALID_HANDLE_VALUE) return -1;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    int count = 0;
    for (BOOL more = ::Thread32First(snapshot.get(), &entry); more; more = ::Thread32Next(snapshot.get(), &entry)) {
        if (entry.th32OwnerProcessID == process) ++count;
    }
    return count;
}

// The host bridge that this process started (0 while there is none).
DWORD bridgeProcessId() {
    UniqueHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (snapshot.get() == INVALID_HANDLE_VALUE) return 0;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more; more = ::Process32NextW(snapshot.get(), &entry)) {
        if (entry.th32ParentProcessID == ::GetCurrentProcessId() && ::_wcsicmp(entry.szExeFile, L"VantryBridge.exe") == 0)
            return entry.th32ProcessID;
    }
    return 0;
}

// The bridge's committed private memory, handles and threads, read from outside.
struct BridgeUsage {
    DWORD id = 0;
    int64_t privateBytes = -1;
    int64_t handles = -1;
    int threads = -1;
};

BridgeUsage bridgeUsageNow() {
    BridgeUsage usage;
    usage.id = bridgeProcessId();
    if (usage.id == 0) return usage;
    UniqueHandle process(::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, usage.id));
    if (process) {
        usage.privateBytes = 0;
        MEMORY_BASIC_INFORMATION region{};
        const char* address = nullptr;
        while (::VirtualQueryEx(process.get(), address, &region, sizeof(region)) == sizeof(region)) {
            if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) usage.privateBytes += static_cast<int64_t>(region.RegionSize);
            const char* next = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
            if (next <= address) break;
            address = next;
        }
        // Wine answers 0 for another process's handles: that counts as not known.
        DWORD handles = 0;
        if (::GetProcessHandleCount(process.get(), &handles) && handles > 0) usage.handles = handles;
    }
    usage.threads = threadCountOf(usage.id);
    return usage;
}

std::string describe(const BridgeUsage& usage) {
    return "bridge " + std::to_string(usage.id) + ": " + std::to_string(usage.privateBytes / 1024) + " KiB private, " +
           (usage.handles < 0 ? std::string("handles not known") : std::to_string(usage.handles) + " handles") + ", " + std::to_string(usage.threads) + " threads";
}

// The process meter's figures (which Wine answers) and the threads.
struct Usage {
    ProcessUsage process;
    int threads = 0;
};

Usage usageNow() { return {vantry::lifetimes::currentUsage(), threadCount()}; }

std::string describe(const Usage& usage) {
    return vantry::lifetimes::describe(usage.process) + ", " + std::to_string(usage.threads) + " threads";
}

// One request of a page of one tag, as a web server's worker serves it: a new object, its
// page, the tag read, the page given back, the object released. Whether every answer was right.
bool oneRequest(int request) {
    ComPtr<IDispatch> db;
    HRESULT hr = ::CoCreateInstance(CLSID_DBInterface, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, db.put_void());
    if (FAILED(hr) || !db) {
        check("CoCreateInstance", false, "request " + std::to_string(request) + ": " + hex(hr));
        return false;
    }
    UniqueBstr connect = bstr(kConnect), name = bstr(L"FIC101.MODE");
    const bool ok = shortOf(call(db.get(), L"DBConnect", {stringArg(connect.get())})) == 0 &&
                    shortOf(call(db.get(), L"NewPage")) == 0 &&
                    shortOf(call(db.get(), L"AddTagName", {stringArg(name.get()), shortArg(0), shortArg(1), shortArg(0)})) == 1 &&
                    textOf(call(db.get(), L"GetTag", {shortArg(1), shortArg(0)})) == L"AUTO" &&
                    shortOf(call(db.get(), L"PageDone", {shortArg(0)})) == 0;
    if (!ok) check("the request's answers", false, "request " + std::to_string(request));
    return ok;
}

// The worker's growth between the readings after a tenth of the requests (the DLL, its type
// library and the host loaded, every cache filled) and after all of them. What a leak of
// 200 bytes a request would add over 2700 requests exceeds the memory allowed, which leaves
// room for the heap's own bookkeeping (the lifetimes suite allows 256 KiB around its loops).
// No request may keep a handle or a thread: the few allowed are Wine's lazily opened ones.
constexpr int64_t kPrivateSlack = 512 * 1024;
constexpr int64_t kHandleSlack = 4;

void manyObjects(int count) {
    Usage early, late;
    BridgeUsage bridgeEarly, bridgeLate;
    double earlySeconds = 0, allSeconds = 0;
    int failed = 0;
    std::thread worker([&] {
        ApartmentScope apartment;
        const Clock::time_point start = Clock::now();
        for (int i = 1; i <= count && failed < 5; ++i) {
            if (!oneRequest(i)) ++failed;
            if (i == count / 10) {
                early = usageNow();
                bridgeEarly = bridgeUsageNow();
                earlySeconds = secondsSince(start);
            }
        }
        allSeconds = secondsSince(start);
        late = usageNow();
        bridgeLate = bridgeUsageNow();
    });
    worker.join();
    std::printf("after %d requests: %s (%.3f ms a request)\n", count / 10, describe(early).c_str(),
                earlySeconds * 1000 / (count / 10));
    std::printf("after %d requests: %s (%.3f ms a request)\n", count, describe(late).c_str(), allSeconds * 1000 / count);
    check("every request answered", failed == 0, std::to_string(failed) + " failed");
    const std::string readings = describe(early) + " -> " + describe(late);
    check("memory flat", late.process.privateBytes <= early.process.privateBytes + kPrivateSlack, readings);
    check("handles flat", late.process.handles <= early.process.handles + kHandleSlack, readings);
    check("no timer window left", late.process.windows <= early.process.windows, readings);
    check("threads flat", late.threads <= early.threads, describe(early) + " -> " + describe(late));
    // The host bridge serves every request of the worker: the same one from first to last,
    // and as flat as the worker (a thread per calling thread, so its count stays too).
    std::printf("%s -> %s\n", describe(bridgeEarly).c_str(), describe(bridgeLate).c_str());
    const std::string bridge = describe(bridgeEarly) + " -> " + describe(bridgeLate);
    check("one host bridge for all requests", bridgeEarly.id != 0 && bridgeEarly.id == bridgeLate.id, bridge);
    check("the bridge's memory flat", bridgeLate.privateBytes <= bridgeEarly.privateBytes + kPrivateSlack, bridge);
    check("the bridge's handles flat", bridgeLate.handles <= bridgeEarly.handles + kHandleSlack, bridge);
    check("the bridge's threads flat", bridgeLate.threads <= bridgeEarly.threads, bridge);
}

// ---- the first activation after registering ----

void firstActivation() {
    ApartmentScope apartment;
    const Clock::time_point start = Clock::now();
    ComPtr<IDispatch> db;
    HRESULT hr = ::CoCreateInstance(CLSID_DBInterface, nullptr, CLSCTX_ALL, IID_IDispatch, db.put_void());
    const double created = secondsSince(start);
    check("the first CoCreateInstance after registering", SUCCEEDED(hr) && db, hex(hr));
    if (!db) return;
    check("its first call", textOf(call(db.get(), L"Test")) == L"Functional test verified.");
    std::printf("first activation after registering: %.0f ms to create, %.0f ms to the first answer\n",
                created * 1000, secondsSince(start) * 1000);
    check("in this process, from the 64-bit DLL", endsWithX64Dll(loadedVantry()), narrow(loadedVantry()));
}

// ---- both builds registered side by side ----

std::wstring guidText(REFGUID guid) {
    wchar_t text[40] = {};
    ::StringFromGUID2(guid, text, 40);
    return text;
}

const std::wstring kClassKey = L"Software\\Classes\\CLSID\\" + guidText(CLSID_DBInterface);
const std::wstring kClassServer = kClassKey + L"\\InprocServer32";

// A value in a registry view (KEY_WOW64_32KEY or KEY_WOW64_64KEY) of HKLM\Software\Classes
// keys, or "<none>".
std::wstring viewValue(REGSAM view, const std::wstring& key, const wchar_t* name = nullptr) {
    vantry::win32::UniqueHKey handle;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ | view, handle.put()) != ERROR_SUCCESS)
        return L"<none>";
    wchar_t data[1024] = {};
    DWORD size = sizeof(data) - sizeof(wchar_t), type = 0;
    if (::RegQueryValueExW(handle.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size) != ERROR_SUCCESS)
        return L"<none>";
    return data;
}

// Runs a regsvr32 (the 32-bit one from SysWOW64 or the 64-bit one) silently; its exit code.
DWORD regsvr32(bool bits32, const std::wstring& dll, bool unregister) {
    wchar_t folder[MAX_PATH] = {};
    if (bits32) ::GetSystemWow64DirectoryW(folder, MAX_PATH);
    else ::GetSystemDirectoryW(folder, MAX_PATH);
    std::wstring command = L"\"" + std::wstring(folder) + L"\\regsvr32.exe\" /s " + (unregister ? L"/u " : L"") +
                           L"\"" + dll + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return static_cast<DWORD>(-1);
    UniqueHandle processHandle(process.hProcess), threadHandle(process.hThread);
    ::WaitForSingleObject(process.hProcess, 60000);
    DWORD code = static_cast<DWORD>(-1);
    ::GetExitCodeProcess(process.hProcess, &code);
    return code;
}

// What a process of one build needs of its view: the class's server, the ProgID, the type
// library's entry for its platform, the interface.
void expectView(const char* label, REGSAM view, const std::wstring& dll) {
    const std::string what = std::string(label) + (view == KEY_WOW64_32KEY ? " (32-bit view)" : " (64-bit view)");
    check((what + ": server").c_str(), ::lstrcmpiW(viewValue(view, kClassServer).c_str(), dll.c_str()) == 0,
          narrow(viewValue(view, kClassServer)));
    check((what + ": threading model").c_str(), viewValue(view, kClassServer, L"ThreadingModel") == L"Apartment");
    // The ProgIDs are one key for both views (which a 32-bit process reaches without a flag).
    check((what + ": ProgID").c_str(),
          viewValue(KEY_WOW64_64KEY, L"Software\\Classes\\Vantry.DBInterface\\CLSID") == guidText(CLSID_DBInterface));
    const std::wstring library = L"Software\\Classes\\TypeLib\\" + guidText(LIBID_Vantry) + L"\\1.0\\";
    const wchar_t* platform = view == KEY_WOW64_32KEY ? L"win32" : L"win64";
    check((what + ": type library").c_str(),
          ::lstrcmpiW(viewValue(view, library + L"409\\" + platform).c_str(), dll.c_str()) == 0 &&
              ::lstrcmpiW(viewValue(view, library + L"0\\" + platform).c_str(), dll.c_str()) == 0);
    check((what + ": interface").c_str(),
          viewValue(view, L"Software\\Classes\\Interface\\" + guidText(IID__DBInterface) + L"\\TypeLib") ==
              guidText(LIBID_Vantry));
}

void expectNoServer(const char* label, REGSAM view) {
    check(label, viewValue(view, kClassServer) == L"<none>", narrow(viewValue(view, kClassServer)));
}

void sideBySide(const std::wstring& dll32, const std::wstring& dll64) {
    check("32-bit regsvr32", regsvr32(true, dll32, false) == 0);
    check("64-bit regsvr32", regsvr32(false, dll64, false) == 0);
    expectView("both registered", KEY_WOW64_32KEY, dll32);
    expectView("both registered", KEY_WOW64_64KEY, dll64);

    check("64-bit regsvr32 /u", regsvr32(false, dll64, true) == 0);
    expectView("the 64-bit build unregistered", KEY_WOW64_32KEY, dll32);
    expectNoServer("the 64-bit build unregistered: no 64-bit server", KEY_WOW64_64KEY);
    check("64-bit regsvr32 again", regsvr32(false, dll64, false) == 0);
    expectView("registered again", KEY_WOW64_64KEY, dll64);

    check("32-bit regsvr32 /u", regsvr32(true, dll32, true) == 0);
    expectView("the 32-bit build unregistered", KEY_WOW64_64KEY, dll64);
    expectNoServer("the 32-bit build unregistered: no 32-bit server", KEY_WOW64_32KEY);
    {
        ApartmentScope apartment;
        ComPtr<IDispatch> db = create<IDispatch>(CLSID_DBInterface, IID_IDispatch, "DBInterface with the 64-bit build alone");
        if (db) check("it answers", textOf(call(db.get(), L"Test")) == L"Functional test verified.");
    }
    check("32-bit regsvr32 again", regsvr32(true, dll32, false) == 0);
    expectView("both registered again", KEY_WOW64_32KEY, dll32);
    expectView("both registered again", KEY_WOW64_64KEY, dll64);
}

// ---- the idle timer in a 64-bit worker ----

// Runs this thread's messages, as a worker's apartment does between requests, for `ms`.
void pumpFor(DWORD ms) {
    const ULONGLONG end = ::GetTickCount64() + ms;
    for (ULONGLONG now = ::GetTickCount64(); now < end; now = ::GetTickCount64()) {
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&message);
    }
}

// The idle timer closes a page other than the first after about two minutes without use; a
// NewPage then reconnects it ("Last Open OK"). Had no tick come, it would reuse or add a page
// and leave the message of the refused user that page 1 was connected with. The ticks come
// through the timer window of the object's thread, whose messages the thread runs.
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

    pumpFor(135000);  // twelve ticks of ten seconds, and a margin
    short again = shortOf(call(db.get(), L"NewPage"));
    const std::wstring message = textOf(call(db.get(), L"GetLastErrMsg"));
    check("the idle timer closed page 1, and NewPage connected it again",
          again == 1 && message == L"Last Open OK", std::to_string(again) + " " + narrow(message));
}

// ---- a 32-bit client ----

// A 32-bit cscript runs the page road with the 32-bit DLL: the 32-bit view names nothing else.
void inProcessFor32Bit(const std::wstring& script) {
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
    const std::wstring server32 = viewValue(KEY_WOW64_32KEY, kClassServer);
    check("the 32-bit view names the 32-bit DLL", !endsWithX64Dll(server32) && server32 != L"<none>", narrow(server32));
    check("and nothing out of process", viewValue(KEY_WOW64_32KEY, kClassKey, L"AppID") == L"<none>" &&
                                            viewValue(KEY_WOW64_64KEY, kClassKey, L"AppID") == L"<none>");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring mode = argc > 1 ? argv[1] : L"";
    if (mode == L"by-name") pageRoadByName();
    else if (mode == L"vtable") pageRoadThroughVtable();
    else if (mode == L"many" && argc > 2) manyObjects(std::max(10, _wtoi(argv[2])));
    else if (mode == L"first-activation") firstActivation();
    else if (mode == L"idle-timer") idleTimerTicks();
    else if (mode == L"side-by-side" && argc > 3) sideBySide(argv[2], argv[3]);
    else if (mode == L"in-process-32" && argc > 2) inProcessFor32Bit(argv[2]);
    else {
        std::printf("usage: vantry_client64 by-name|vtable|many COUNT|first-activation|idle-timer|side-by-side DLL32 DLL64|"
                    "in-process-32 SCRIPT\n");
        return 2;
    }
    if (failures == 0) std::printf("ALL CHECKS PASSED\n");
    else std::printf("%d CHECKS FAILED\n", failures);
    return failures == 0 ? 0 : 1;
}
