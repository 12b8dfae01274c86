// VantryStat [--watch SECONDS]: one block per process on the machine that uses Vantry, with
// the objects and nodes it holds, its host calls and failures, their call times, its host
// bridge and whether its trace is on. A process shows when this user may read its counters:
// its own user's, and every process's for an administrator.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "ProcessCounters.h"

namespace {

int printAll() {
    const auto processes = vantry::stat::readAllProcesses();
    if (processes.empty()) std::fputws(L"no process uses Vantry\n", stdout);
    for (const auto& process : processes)
        std::fputws(vantry::stat::describe(process).c_str(), stdout);
    std::fflush(stdout);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 1) return printAll();
    if (argc == 3 && std::wcscmp(argv[1], L"--watch") == 0) {
        const long seconds = std::wcstol(argv[2], nullptr, 10);
        if (seconds > 0) {
            for (;;) {
                printAll();
                std::fputws(L"\n", stdout);
                ::Sleep(static_cast<DWORD>(seconds) * 1000);
            }
        }
    }
    std::fputws(L"usage: VantryStat [--watch SECONDS]\n", stderr);
    return 2;
}
