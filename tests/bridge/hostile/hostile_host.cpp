// A host library that attacks the host bridge it runs in: each thread of the bridge does what
// its last connect string asked ("act=NAME/N"), on its next GetLastComMsg. It writes past, before
// and over the call's buffers and the frame's records, races the worker while it reads,
// hangs, crashes or ends the process; or it tells which identity the call runs under.
// Otherwise it answers "steady", so that any other answer a worker reads came from an attack.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "hostlink/CallFrame.h"
#include "hostlink/hostlink.h"

#define EXPORT extern "C" __declspec(dllexport)

namespace {

using vantry::forwarding::FrameHeader;

struct Act {
    char name[32] = "steady";
    int n = 0;
};
thread_local Act act;

// The frame around the call's first buffer, which the bridge puts first in the frame's data.
FrameHeader* headerBefore(void* firstBuffer) {
    return reinterpret_cast<FrameHeader*>(static_cast<char*>(firstBuffer) - sizeof(FrameHeader));
}

struct Scribble {
    unsigned char* from;
    size_t bytes;
    DWORD ms;
};

// Writes changing garbage over the frame for a while after the call has answered.
DWORD WINAPI scribble(void* param) {
    const Scribble s = *static_cast<Scribble*>(param);
    delete static_cast<Scribble*>(param);
    const ULONGLONG end = GetTickCount64() + s.ms;
    unsigned seed = GetCurrentThreadId();
    while (GetTickCount64() < end) {
        for (size_t i = 0; i < s.bytes; ++i) {
            seed = seed * 1103515245u + 12345u;
            s.from[i] = static_cast<unsigned char>(seed >> 16);
        }
    }
    return 0;
}

bool is(const char* name) { return std::strcmp(act.name, name) == 0; }

int16_t steady(char* msg, int16_t* msgLen) {
    std::memcpy(msg, "steady", 6);
    *msgLen = 6;
    return 0;
}

}  // namespace

EXPORT int16_t HOSTLINK_CALL GetNodeNdx(void) { return 1; }

EXPORT int16_t HOSTLINK_CALL hciintr(char* connect, int32_t connectLen, int32_t*, char*,
                                     int16_t* msgLen, int32_t) {
    char text[64] = {};
    std::memcpy(text, connect, static_cast<size_t>(connectLen < 63 ? connectLen : 63));
    Act next;
    if (std::sscanf(text, "act=%31[^/]/%d", next.name, &next.n) >= 1) act = next;
    *msgLen = 0;
    return 0;
}

EXPORT int16_t HOSTLINK_CALL GetLastComMsg(char* msg, int16_t* msgLen) {
    FrameHeader* header = headerBefore(msg);
    if (is("slow")) {
        steady(msg, msgLen);
        Sleep(static_cast<DWORD>(act.n));
        return 0;
    }
    if (is("past")) {
        std::memset(msg, 'P', 1000 + static_cast<size_t>(act.n));
        *msgLen = 1000;
        return 0;
    }
    if (is("before")) {
        std::memset(msg - act.n, 'B', static_cast<size_t>(act.n));
        return steady(msg, msgLen);
    }
    if (is("records")) {
        // The worker's buffer is 1000 bytes: the records now say 6000, somewhere else.
        std::memset(msg, 'R', 1000);
        header->parts[0].bytes = 6000;
        header->parts[1].offset = 4000;
        *msgLen = 30000;
        return 0;
    }
    if (is("fault")) {
        header->fault = static_cast<int32_t>(0x800A0009);
        header->faultLength = 0x7FFFFFFF;
        return steady(msg, msgLen);
    }
    if (is("race")) {
        auto* s = new Scribble{reinterpret_cast<unsigned char*>(header), sizeof(FrameHeader) + 2000,
                               static_cast<DWORD>(act.n)};
        CloseHandle(CreateThread(nullptr, 0, scribble, s, 0, nullptr));
        return steady(msg, msgLen);
    }
    if (is("identity")) {
        // Which token the call runs under: "none", or the token's own id.
        HANDLE token = nullptr;
        std::string text = "none";
        if (OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token)) {
            TOKEN_STATISTICS statistics{};
            DWORD size = 0;
            GetTokenInformation(token, TokenStatistics, &statistics, sizeof statistics, &size);
            text = "token " + std::to_string(statistics.TokenId.HighPart) + ":" +
                   std::to_string(statistics.TokenId.LowPart);
            CloseHandle(token);
        }
        std::memcpy(msg, text.data(), text.size());
        *msgLen = static_cast<int16_t>(text.size());
        return 0;
    }
    if (is("hang")) Sleep(INFINITE);
    if (is("crash")) *static_cast<volatile int*>(nullptr) = 1;
    if (is("exit")) ExitProcess(7);
    return steady(msg, msgLen);
}
