// VantryStat lists a process that uses Vantry with the objects, pages and nodes it holds,
// follows them as pages are given back, and drops the process once it has ended.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// "/srv/x" -> "Z:\srv\x" (Wine maps Z: to the Unix root).
std::wstring windowsPath(const char* unixPath) {
    std::wstring path(unixPath, unixPath + std::strlen(unixPath));
    for (wchar_t& c : path)
        if (c == L'/') c = L'\\';
    return path.empty() || path[0] != L'\\' ? path : L"Z:" + path;
}

// What a program printed on its standard output, run to its end.
std::string outputOf(const std::wstring& command) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE read = nullptr, write = nullptr;
    if (!::CreatePipe(&read, &write, &inherit, 0)) return "no pipe";
    ::SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdOutput = write;
    start.hStdError = write;
    PROCESS_INFORMATION process{};
    std::wstring line = command;
    const BOOL started = ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                          nullptr, &start, &process);
    ::CloseHandle(write);
    std::string text;
    char chunk[4096];
    DWORD got = 0;
    while (started && ::ReadFile(read, chunk, sizeof chunk, &got, nullptr) && got > 0)
        text.append(chunk, got);
    ::CloseHandle(read);
    if (started) {
        ::WaitForSingleObject(process.hProcess, INFINITE);
        ::CloseHandle(process.hProcess);
        ::CloseHandle(process.hThread);
    }
    return text;
}

// The block that VantryStat printed for `pid`: its first line, or empty.
std::string blockOf(const std::string& listing, DWORD pid) {
    const std::string start = "pid " + std::to_string(pid) + " ";
    const size_t at = listing.rfind(start, 0) == 0 ? 0 : listing.find("\n" + start);
    if (at == std::string::npos) return std::string();
    const size_t from = at == 0 ? 0 : at + 1;
    return listing.substr(from, listing.find('\n', from) - from);
}

// A worker holding pages, stepped through its named events.
class Worker {
public:
    Worker(const char* program, const char* bits) : bits_(bits) {
        ready_ = ::CreateEventW(nullptr, FALSE, FALSE, (name_ + L"-ready").c_str());
        next_ = ::CreateEventW(nullptr, FALSE, FALSE, (name_ + L"-next").c_str());
        STARTUPINFOW start{};
        start.cb = sizeof start;
        std::wstring command = L"\"" + windowsPath(program) + L"\" " + name_;
        started_ = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                    nullptr, &start, &process_) != FALSE;
    }
    ~Worker() {
        if (started_) {
            ::TerminateProcess(process_.hProcess, 1);  // only a failed test leaves it running
            ::CloseHandle(process_.hProcess);
            ::CloseHandle(process_.hThread);
        }
        ::CloseHandle(ready_);
        ::CloseHandle(next_);
    }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    bool started() const { return started_; }
    DWORD pid() const { return process_.dwProcessId; }
    const std::string& bits() const { return bits_; }
    bool reachedStep() { return ::WaitForSingleObject(ready_, 120000) == WAIT_OBJECT_0; }
    void next() { ::SetEvent(next_); }
    DWORD exitCode() {
        DWORD code = 1;
        if (::WaitForSingleObject(process_.hProcess, 120000) == WAIT_OBJECT_0)
            ::GetExitCodeProcess(process_.hProcess, &code);
        return code;
    }

private:
    static inline int made_ = 0;
    std::wstring name_ = L"vantry-stat-test-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                         std::to_wstring(++made_);
    std::string bits_;
    HANDLE ready_ = nullptr, next_ = nullptr;
    PROCESS_INFORMATION process_{};
    bool started_ = false;
};

// The workers: this tree's, and in the 64-bit tree a 32-bit one from the 32-bit tree beside
// it, so that one listing shows both kinds.
std::vector<std::unique_ptr<Worker>> startWorkers() {
    std::vector<std::unique_ptr<Worker>> workers;
    workers.push_back(
        std::make_unique<Worker>(PAGE_HOLDER_PATH, sizeof(void*) == 8 ? "(64-bit)" : "(32-bit)"));
#ifdef PAGE_HOLDER32_PATH
    workers.push_back(std::make_unique<Worker>(PAGE_HOLDER32_PATH, "(32-bit)"));
#endif
    return workers;
}

TEST(VantryStat, ShowsWorkersObjectsPagesAndNodesAsTheyChangeAndDropsThemWhenTheyEnd) {
    const std::wstring stat = L"\"" + windowsPath(VANTRY_STAT_PATH) + L"\"";
    auto workers = startWorkers();
    for (auto& worker : workers) {
        ASSERT_TRUE(worker->started());
        ASSERT_TRUE(worker->reachedStep()) << "a worker never got its pages";
    }
    std::string listing = outputOf(stat);
    for (auto& worker : workers)
        EXPECT_NE(std::string::npos,
                  blockOf(listing, worker->pid())
                      .find(worker->bits() +
                            ": objects 2, pages 3 (in use 1, ready 2, closed 0, lost 0), nodes 3"))
            << listing;

    for (auto& worker : workers) {
        worker->next();
        ASSERT_TRUE(worker->reachedStep());
    }
    listing = outputOf(stat);
    for (auto& worker : workers)
        EXPECT_NE(std::string::npos,
                  blockOf(listing, worker->pid())
                      .find(": objects 1, pages 2 (in use 0, ready 1, closed 1, lost 0), nodes 1"))
            << listing;
    EXPECT_NE(std::string::npos, listing.find("host calls ")) << listing;
    EXPECT_NE(std::string::npos, listing.find("trace off")) << listing;
    if (sizeof(void*) == 8) {  // a 64-bit worker's host calls go through a host bridge it started
        EXPECT_NE(std::string::npos, listing.find("bridge pid ")) << listing;
    }

    for (auto& worker : workers) {
        worker->next();
        EXPECT_EQ(0u, worker->exitCode());
    }
    listing = outputOf(stat);
    for (auto& worker : workers) EXPECT_EQ("", blockOf(listing, worker->pid())) << listing;
}

}  // namespace
