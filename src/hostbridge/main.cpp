// VantryBridge.exe: the 32-bit host bridge of a 64-bit process. Started by the process's host
// binding with the handles it inherits on the command line (the channel's section, its
// control event and the worker process); nothing else can reach it.
#include <windows.h>

#include <cstdint>
#include <cstdlib>

#include "hostbridge/BridgeServer.h"

namespace {

// A fault anywhere in the bridge (the host library's, most likely) ends it at once, quietly:
// no debugger, no dialog, and nothing more runs over memory the fault may have broken.
LONG WINAPI endAtOnce(EXCEPTION_POINTERS* fault) {
    TerminateProcess(GetCurrentProcess(), fault->ExceptionRecord->ExceptionCode);
    return EXCEPTION_CONTINUE_SEARCH;
}

HANDLE handleArg(const char* text) {
    return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(std::strtoull(text, nullptr, 10)));
}

}  // namespace

int main(int argc, char** argv) {
    // A fault of the host library ends the bridge quietly; the worker's call then fails.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(endAtOnce);
    if (argc != 4) return 2;
    vantry::hostbridge::BridgeServer server(handleArg(argv[1]), handleArg(argv[2]),
                                            handleArg(argv[3]));
    return server.run();
}
