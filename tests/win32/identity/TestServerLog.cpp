/*
 * Keeps one log text and one count of live objects for the whole DLL. The servers add to them
 * through record, objectCreated and objectReleased, and the exports show them to the test. The
 * pointer from TestServers_Log holds only until the next record or clear.
 */
#include "TestServerLog.h"

#include "TestServers.h"

namespace testservers {
namespace {

std::wstring& log() {
    static std::wstring text;
    return text;
}
LONG liveObjects = 0;

}  // namespace

void record(const std::wstring& call) {
    if (!log().empty()) log() += L"\n";
    log() += call;
}
void objectCreated() { InterlockedIncrement(&liveObjects); }
void objectReleased() { InterlockedDecrement(&liveObjects); }

std::wstring currentIdentity() {
    HANDLE token = nullptr;
    // A thread has a token of its own only while it impersonates; any failure to open one reads as
    // the process.
    if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token)) return L" as process";
    CloseHandle(token);
    return L" as visitor";
}

}  // namespace testservers

extern "C" __declspec(dllexport) const wchar_t* TestServers_Log() { return testservers::log().c_str(); }
extern "C" __declspec(dllexport) void TestServers_ClearLog() { testservers::log().clear(); }
extern "C" __declspec(dllexport) LONG TestServers_LiveObjects() { return testservers::liveObjects; }
