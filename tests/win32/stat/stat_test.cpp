// VantryStat lists a process that uses Vantry with the objects and nodes it holds, follows them
// as pages are given back, and drops the process once it has ended.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

namespace {

// "/work/x" -> "Z:\work\x" (Wine maps Z: to the Unix root).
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

TEST(VantryStat, ShowsAWorkersObjectsAndNodesAsTheyChangeAndDropsItWhenItEnds) {
    const std::wstring name = L"vantry-stat-test-" + std::to_wstring(::GetCurrentProcessId());
    HANDLE ready = ::CreateEventW(nullptr, FALSE, FALSE, (name + L"-ready").c_str());
    HANDLE next = ::CreateEventW(nullptr, FALSE, FALSE, (name + L"-next").c_str());
    STARTUPINFOW start{};
    start.cb = sizeof start;
    PROCESS_INFORMATION worker{};
    std::wstring command = L"\"" + windowsPath(PAGE_HOLDER_PATH) + L"\" " + name;
    ASSERT_TRUE(::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                 nullptr, &start, &worker));
    const std::wstring stat = L"\"" + windowsPath(VANTRY_STAT_PATH) + L"\"";
    const std::string bits = sizeof(void*) == 8 ? "(64-bit)" : "(32-bit)";

    ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(ready, 120000)) << "the worker never got pages";
    std::string listing = outputOf(stat);
    std::string block = blockOf(listing, worker.dwProcessId);
    EXPECT_NE(std::string::npos, block.find(bits + ": objects 2, nodes 2")) << listing;

    ::SetEvent(next);
    ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(ready, 120000));
    listing = outputOf(stat);
    block = blockOf(listing, worker.dwProcessId);
    EXPECT_NE(std::string::npos, block.find(": objects 1, nodes 1")) << listing;
    EXPECT_NE(std::string::npos, listing.find("host calls ")) << listing;
    EXPECT_NE(std::string::npos, listing.find("trace off")) << listing;
    if (sizeof(void*) == 8)  // its host calls go through a host bridge it started
        EXPECT_NE(std::string::npos, listing.find("bridge pid ")) << listing;

    ::SetEvent(next);
    ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(worker.hProcess, 120000));
    DWORD code = 1;
    ::GetExitCodeProcess(worker.hProcess, &code);
    EXPECT_EQ(0u, code);
    listing = outputOf(stat);
    EXPECT_EQ("", blockOf(listing, worker.dwProcessId)) << listing;
    ::CloseHandle(worker.hProcess);
    ::CloseHandle(worker.hThread);
    ::CloseHandle(ready);
    ::CloseHandle(next);
}

}  // namespace
