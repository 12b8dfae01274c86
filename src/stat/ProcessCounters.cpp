#include "ProcessCounters.h"

#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <map>

namespace vantry::stat {
namespace {

struct Listed {
    uint32_t pid, parent;
    std::wstring program;
};

std::vector<Listed> listProcesses() {
    std::vector<Listed> processes;
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return processes;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more;
         more = ::Process32NextW(snapshot, &entry))
        processes.push_back({entry.th32ProcessID, entry.th32ParentProcessID, entry.szExeFile});
    ::CloseHandle(snapshot);
    return processes;
}

// The process's section, in the global namespace or its session's; null when it has none (or
// this user may not read it).
const LiveCounters* openCounters(uint32_t pid, HANDLE* section) {
    const std::wstring name = L"VantryStat-" + std::to_wstring(pid);
    for (const wchar_t* space : {L"Global\\", L"Local\\"}) {
        *section = ::OpenFileMappingW(FILE_MAP_READ, FALSE, (space + name).c_str());
        if (!*section) continue;
        const void* view = ::MapViewOfFile(*section, FILE_MAP_READ, 0, 0, sizeof(LiveCounters));
        const auto* counters = static_cast<const LiveCounters*>(view);
        if (counters && counters->magic == LiveCounters::kMagic &&
            counters->version == LiveCounters::kVersion && counters->pid == pid)
            return counters;
        if (view) ::UnmapViewOfFile(view);
        ::CloseHandle(*section);
        *section = nullptr;
    }
    return nullptr;
}

uint64_t load(const std::atomic<uint64_t>& counter) {
    return counter.load(std::memory_order_relaxed);
}

ProcessCounters copyOf(const Listed& process, const LiveCounters& c) {
    ProcessCounters p;
    p.pid = process.pid;
    p.program = process.program;
    p.bits = c.bits;
    p.objects = c.objects.load(std::memory_order_relaxed);
    p.nodes = c.nodes.load(std::memory_order_relaxed);
    p.pagesInUse = c.pagesInUse.load(std::memory_order_relaxed);
    p.pagesReady = c.pagesReady.load(std::memory_order_relaxed);
    p.pagesClosed = c.pagesClosed.load(std::memory_order_relaxed);
    p.pagesLost = c.pagesLost.load(std::memory_order_relaxed);
    p.traceOn = c.traceOn.load(std::memory_order_relaxed) != 0;
    p.hostCalls = load(c.hostCalls);
    p.linkFailures = load(c.linkFailures);
    p.overruns = load(c.overruns);
    p.bridgeFailures = load(c.bridgeFailures);
    p.otherFaults = load(c.otherFaults);
    for (size_t b = 0; b < LiveCounters::kTimeBuckets; ++b) p.callTimes[b] = load(c.callTimes[b]);
    return p;
}

uint64_t secondsUp(uint32_t pid) {
    HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process) return 0;
    FILETIME created{}, ended{}, kernel{}, user{}, now{};
    uint64_t up = 0;
    if (::GetProcessTimes(process, &created, &ended, &kernel, &user)) {
        ::GetSystemTimeAsFileTime(&now);
        auto ticks = [](const FILETIME& t) {
            return static_cast<uint64_t>(t.dwHighDateTime) << 32 | t.dwLowDateTime;
        };
        if (ticks(now) > ticks(created)) up = (ticks(now) - ticks(created)) / 10000000;
    }
    ::CloseHandle(process);
    return up;
}

// "5 710": thousands apart, as the figures are read at a glance.
std::wstring grouped(uint64_t value) {
    std::wstring digits = std::to_wstring(value), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += L' ';
        out += digits[i];
    }
    return out;
}

}  // namespace

std::vector<ProcessCounters> readAllProcesses() {
    const std::vector<Listed> processes = listProcesses();
    std::vector<ProcessCounters> found;
    for (const Listed& process : processes) {
        HANDLE section = nullptr;
        const LiveCounters* counters = openCounters(process.pid, &section);
        if (!counters) continue;
        found.push_back(copyOf(process, *counters));
        ::UnmapViewOfFile(counters);
        ::CloseHandle(section);
        for (const Listed& child : processes) {
            if (child.parent == process.pid &&
                ::lstrcmpiW(child.program.c_str(), L"VantryBridge.exe") == 0) {
                found.back().bridgePid = child.pid;
                found.back().bridgeUpSeconds = secondsUp(child.pid);
            }
        }
    }
    std::sort(found.begin(), found.end(),
              [](const ProcessCounters& a, const ProcessCounters& b) { return a.pid < b.pid; });
    return found;
}

std::wstring describe(const ProcessCounters& p) {
    const uint64_t failures = p.linkFailures + p.overruns + p.bridgeFailures + p.otherFaults;
    const int32_t pages = p.pagesInUse + p.pagesReady + p.pagesClosed + p.pagesLost;
    std::wstring text =
        L"pid " + std::to_wstring(p.pid) + L" " + p.program + L" (" + std::to_wstring(p.bits) +
        L"-bit): objects " + std::to_wstring(p.objects) + L", pages " + std::to_wstring(pages) +
        L" (in use " + std::to_wstring(p.pagesInUse) + L", ready " + std::to_wstring(p.pagesReady) +
        L", closed " + std::to_wstring(p.pagesClosed) + L", lost " + std::to_wstring(p.pagesLost) +
        L"), nodes " + std::to_wstring(p.nodes) + L"\n";
    text += L"  host calls " + grouped(p.hostCalls) + L", failures " + grouped(failures) +
            L" (link " + grouped(p.linkFailures) + L", overrun " + grouped(p.overruns) +
            L", bridge " + grouped(p.bridgeFailures) + L", other " + grouped(p.otherFaults) +
            L"), call time p50 " + std::to_wstring(callTimePercentile(p.callTimes, 0.5)) +
            L" us, p99 " + std::to_wstring(callTimePercentile(p.callTimes, 0.99)) + L" us\n";
    text += L"  ";
    if (p.bridgePid) {
        wchar_t up[32];
        std::swprintf(up, 32, L"%02llu:%02llu:%02llu",
                      static_cast<unsigned long long>(p.bridgeUpSeconds / 3600),
                      static_cast<unsigned long long>(p.bridgeUpSeconds / 60 % 60),
                      static_cast<unsigned long long>(p.bridgeUpSeconds % 60));
        text += L"bridge pid " + std::to_wstring(p.bridgePid) + L" up " + up + L", ";
    } else if (p.bits == 64) {
        text += L"no bridge running, ";
    }
    text += p.traceOn ? L"trace on\n" : L"trace off\n";
    return text;
}

}  // namespace vantry::stat
