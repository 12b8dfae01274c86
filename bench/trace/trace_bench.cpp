// What the live counters and the host-call trace cost a page's request (a page, 50 tags
// registered and read, the page done, on the simulated host): with neither, with the counters
// and the trace off as every worker runs, and with the trace on, writing its file. Each way is
// measured in alternating rounds and the best round is shown, so that a busy machine shows less of
// itself.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "core/DBInterface.h"
#include "platform/HostCallTraceFile.h"
#include "platform/Platform.h"

namespace {

using Clock = std::chrono::steady_clock;

const char kConnect[] = "plant=demo;loops=60;scan=60000";

// Mean time of one request. The names are made before the clock starts: loops 101 to 110 with 5
// fields each give exactly 50. The handles read are 1 to 50 because each request registers its
// tags on a page of its own.
double requestMicroseconds(vantry::DBInterface& db, int requests) {
    static const char16_t* kinds[] = {u"FIC", u"TIC", u"LIC", u"PIC"};
    static const char16_t* fields[] = {u".PV", u".SP", u".OP", u".MODE", u".DESC"};
    std::vector<vantry::BStr> names;
    for (int i = 0; names.size() < 50; ++i)
        for (const char16_t* field : fields)
            names.push_back(kinds[i % 4] + vantry::decimal(101 + i) + field);
    const auto start = Clock::now();
    for (int r = 0; r < requests; ++r) {
        const int16_t page = db.NewPage();
        // Use 1 for every name, so the fields with real values are read as text too.
        for (const vantry::BStr& name : names) db.AddTagName(name, 1, 1, page);
        for (int16_t h = 1; h <= 50; ++h) db.GetTag(h, page);
        db.PageDone(page);
    }
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / requests;
}

// A null folder deletes the value, which switches the trace off. If the key cannot be opened for
// writing nothing changes, and the wait for the trace to switch on then runs out.
void setTraceFolder(const std::wstring* folder) {
    HKEY key = nullptr;
    if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Vantry", 0, nullptr, 0, KEY_SET_VALUE,
                          nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    if (folder)
        ::RegSetValueExW(key, L"TraceFolder", 0, REG_SZ,
                         reinterpret_cast<const BYTE*>(folder->c_str()),
                         static_cast<DWORD>((folder->size() + 1) * sizeof(wchar_t)));
    else
        ::RegDeleteValueW(key, L"TraceFolder");
    ::RegCloseKey(key);
}

// The registry change need not take effect at once, so this polls every 50 ms, 600 times at most,
// which is about 30 seconds.
bool waitForTrace(bool on) {
    for (int i = 0; i < 600 && vantry::processHostCallTrace()->on() != on; ++i) ::Sleep(50);
    return vantry::processHostCallTrace()->on() == on;
}

}  // namespace

int main() {
    vantry::Platform untraced = vantry::defaultPlatform();
    untraced.trace = nullptr;
    untraced.counters = nullptr;
    vantry::DBInterface plain(untraced);
    // Set after plain is constructed and with trace still null, so counted differs from plain by
    // the counters alone.
    untraced.counters = vantry::processLiveCounters();
    vantry::DBInterface counted(untraced);
    vantry::DBInterface traced(vantry::defaultPlatform());
    plain.DBConnect(vantry::ascii(kConnect));
    counted.DBConnect(vantry::ascii(kConnect));
    traced.DBConnect(vantry::ascii(kConnect));

    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    const std::wstring folder = std::wstring(temp) + L"vantry-trace-bench";
    ::CreateDirectoryW(folder.c_str(), nullptr);

    constexpr int kRequests = 200, kRounds = 5;
    double none = 1e30, counters = 1e30, off = 1e30, on = 1e30;
    try {
        // Warm-up runs whose times are dropped.
        requestMicroseconds(plain, 20);
        requestMicroseconds(counted, 20);
        requestMicroseconds(traced, 20);
        for (int round = 0; round < kRounds; ++round) {
            none = std::min(none, requestMicroseconds(plain, kRequests));
            counters = std::min(counters, requestMicroseconds(counted, kRequests));
            off = std::min(off, requestMicroseconds(traced, kRequests));
        }
        // The trace is switched for the whole process, so its rounds do not alternate with those
        // that need it off; they come last, after a single switch.
        setTraceFolder(&folder);
        if (!waitForTrace(true)) std::printf("FAIL: the trace did not switch on\n");
        for (int round = 0; round < kRounds; ++round)
            on = std::min(on, requestMicroseconds(traced, kRequests));
    } catch (const vantry::AutomationError& e) {
        std::printf("FAIL: %s\n", e.what());
    }
    // Placed after the catch, so the value is removed also when a request has thrown an
    // AutomationError. The wait gives the trace time to go off before its files are deleted.
    setTraceFolder(nullptr);
    waitForTrace(false);
    wchar_t program[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, program, MAX_PATH);
    std::wstring name = program;
    // Keeps what follows the last separator; without one, npos + 1 is 0 and the whole text stays.
    // A program trace_bench.exe running as process 1234 gives Vantry-trace_bench.exe-1234.log.
    name = name.substr(name.find_last_of(L"\\/") + 1);
    const std::wstring file =
        folder + L"\\Vantry-" + name + L"-" + std::to_wstring(::GetCurrentProcessId()) + L".log";
    ::DeleteFileW(file.c_str());
    ::DeleteFileW((file + L".1").c_str());
    ::RemoveDirectoryW(folder.c_str());
    std::printf("page_request_50_tags_without_counters_or_trace %.1f us\n", none);
    std::printf("page_request_50_tags_counters %.1f us (%.3fx)\n", counters, counters / none);
    // Dividing by counters leaves the price of the switched-off trace alone: with 100, 102 and 103
    // us the lines show 1.020x, 1.030x and 1.010x.
    std::printf(
        "page_request_50_tags_counters_and_trace_off %.1f us (%.3fx; the trace's branch: "
        "%.3fx)\n",
        off, off / none, off / counters);
    std::printf("page_request_50_tags_trace_on %.1f us (%.2fx, writing %ls)\n", on, on / none,
                folder.c_str());
    return 0;
}
