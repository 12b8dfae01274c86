// Crowds of threads in fresh processes: several worker processes side by side, each starting a
// few hundred single-threaded apartments that make their first objects by ProgID at once, use
// a page each and end together, round after round. Every creation and page must succeed, and
// every process must end when its rounds are done.
//
// The program is its own worker: "--crowd THREADS ROUNDS HOST_THREADS REPORT" runs the rounds
// in this process (the DLL loaded by COM from its registration, as a web server loads it) and
// writes what failed to REPORT.
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ComClientKit.h"
#include "Crowd.h"
#include "LoadedModules.h"
#include "platform/win32/WinHandles.h"

namespace vantry::crowd {
namespace {

using win32::UniqueHandle;

constexpr int kProcesses = 8;
constexpr int kThreads = 300;
constexpr int kRounds = 3;
// How long a worker may take before it counts as one that never ends: far beyond its
// seconds of work, so that only a process that hangs reaches it.
constexpr DWORD kNeverEnds = 240 * 1000;

std::wstring programPath() {
    wchar_t path[MAX_PATH] = {};
    return std::wstring(path, ::GetModuleFileNameW(nullptr, path, MAX_PATH));
}

std::wstring reportPath(int process) {
    wchar_t folder[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, folder);
    return std::wstring(folder) + L"vantry-crowd-" + std::to_wstring(::GetCurrentProcessId()) +
           L"-" + std::to_wstring(process) + L".txt";
}

std::string readReport(const std::wstring& path) {
    std::ifstream file(path.c_str(), std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

struct Worker {
    UniqueHandle process;
    std::wstring report;
};

Worker startWorker(int index, int hostThreads) {
    Worker worker;
    worker.report = reportPath(index);
    ::DeleteFileW(worker.report.c_str());
    std::wstring line = L"\"" + programPath() + L"\" --crowd " + std::to_wstring(kThreads) + L" " +
                        std::to_wstring(kRounds) + L" " + std::to_wstring(hostThreads) + L" \"" +
                        worker.report + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started{};
    if (::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                         &startup, &started)) {
        ::CloseHandle(started.hThread);
        worker.process.reset(started.hProcess);
    }
    return worker;
}

class Crowds : public ::testing::Test {
protected:
    // The DLL that the workers are to get, registered for the test; afterwards the build's
    // own again, as the other suites of the prefix expect it.
    static void SetUpTestSuite() {
        comkit::VantryDll dll(CROWD_DLL_PATH);
        ASSERT_EQ(S_OK, dll.registerServer());
    }
    static void TearDownTestSuite() {
        comkit::VantryDll dll(VANTRY_DLL_PATH);
        EXPECT_EQ(S_OK, dll.registerServer());
    }
};

TEST_F(Crowds, EveryFirstObjectIsMadeAndEveryWorkerEnds) {
    std::vector<Worker> workers;
    for (int i = 0; i < kProcesses; ++i) workers.push_back(startWorker(i, CROWD_HOST_THREADS));
    for (int i = 0; i < kProcesses; ++i) {
        SCOPED_TRACE("worker " + std::to_string(i));
        Worker& worker = workers[static_cast<size_t>(i)];
        ASSERT_TRUE(worker.process) << "started";
        const DWORD waited = ::WaitForSingleObject(worker.process.get(), kNeverEnds);
        if (waited != WAIT_OBJECT_0) ::TerminateProcess(worker.process.get(), 99);
        EXPECT_EQ(WAIT_OBJECT_0, waited) << "ended after its rounds\n" << readReport(worker.report);
        DWORD code = 0;
        ::GetExitCodeProcess(worker.process.get(), &code);
        EXPECT_EQ(0u, code) << readReport(worker.report);
        ::DeleteFileW(worker.report.c_str());
    }
}

// The worker's side: runs the rounds, writing what failed and each round's end to the report
// as it goes (so a worker that never ends shows how far it came); its exit code says whether
// all went well.
int runWorker(int argc, wchar_t** argv) {
    if (argc != 6) return 2;
    CrowdPlan plan;
    plan.threads = std::wcstol(argv[2], nullptr, 10);
    const int rounds = std::wcstol(argv[3], nullptr, 10);
    plan.hostThreads = std::wcstol(argv[4], nullptr, 10);
    FILE* file = _wfopen(argv[5], L"wb");
    if (!file) return 3;
    bool ok = true;
    for (int round = 1; round <= rounds; ++round) {
        std::wstring report;
        ok = runRound(plan, round, report) && ok;
        report += L"round " + std::to_wstring(round) + L" ended\n";
        const std::string bytes(report.begin(), report.end());  // ASCII: names, numbers, codes
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fflush(file);
    }
    std::fclose(file);
    return ok ? 0 : 1;
}

}  // namespace
}  // namespace vantry::crowd

int main() {
    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    if (argv && argc > 1 && std::wcscmp(argv[1], L"--crowd") == 0)
        return vantry::crowd::runWorker(argc, argv);
    ::LocalFree(argv);
    int gtestArgc = __argc;
    ::testing::InitGoogleTest(&gtestArgc, __argv);
    vantry::comkit::ApartmentScope apartment;
    if (!apartment.ok()) return 2;
    return RUN_ALL_TESTS();
}
