// A host call made by the bridge runs as the calling thread of the worker would make it in
// process: under the thread's impersonation, when it has one. For each call the worker tells
// the bridge, in the slot's header, which token that is: none, the same as the slot's last
// call, or a new one (a handle made in the bridge's process). The bridge's serving thread
// keeps the token it took until a call names another or none, so a thread that impersonates
// one visitor across many calls hands it over once.
//
// Cost per call: a thread without a token, one look at it; with the same token as its last
// call, the look and the token's statistics; a new token also a handle copy and the bridge's
// token change.
#pragma once

#include <windows.h>

#include <cstdint>

#include "automation/AutomationError.h"
#include "platform/win32/WinHandles.h"

namespace vantry::win32 {

constexpr uint64_t kNoToken = 0;
constexpr uint64_t kSameToken = 1;  // never a handle: those are multiples of 4

// The worker's side, one per slot: what the next call's header names.
class CallerIdentity {
public:
    uint64_t forCall(HANDLE bridgeProcess) {
        UniqueHandle token;
        // Opened as the process: a visitor's token that grants its user nothing still passes.
        if (!OpenThreadToken(GetCurrentThread(), TOKEN_IMPERSONATE | TOKEN_QUERY, TRUE,
                             token.put())) {
            const DWORD error = GetLastError();
            if (error != ERROR_NO_TOKEN) refuse(error);
            held_ = false;
            return kNoToken;
        }
        TOKEN_STATISTICS statistics{};
        DWORD size = 0;
        if (!GetTokenInformation(token.get(), TokenStatistics, &statistics, sizeof statistics,
                                 &size))
            refuse(GetLastError());
        // The same token object: the bridge's handle sees any change made to it since.
        if (held_ && statistics.TokenId.LowPart == id_.LowPart &&
            statistics.TokenId.HighPart == id_.HighPart)
            return kSameToken;
        HANDLE theirs = nullptr;
        // Ours is closed whether or not the copy is made.
        if (!DuplicateHandle(GetCurrentProcess(), token.detach(), bridgeProcess, &theirs, 0, FALSE,
                             DUPLICATE_SAME_ACCESS | DUPLICATE_CLOSE_SOURCE))
            refuse(GetLastError());
        held_ = true;
        id_ = statistics.TokenId;
        return reinterpret_cast<uintptr_t>(theirs);
    }
    // After a call that failed: the bridge may not hold the token, the next call hands it again.
    void forget() { held_ = false; }

private:
    // Making the call as the process would give it an identity the page does not have.
    [[noreturn]] static void refuse(DWORD error) {
        throw AutomationError(static_cast<HResult>(HRESULT_FROM_WIN32(error)),
                              ascii("Cannot pass the thread's impersonation to the host bridge"));
    }

    bool held_ = false;  // the bridge's thread holds the token named `id_`
    LUID id_{};
};

// The bridge's side, one per serving thread: the token its calls run under.
class CallerToken {
public:
    CallerToken() = default;
    ~CallerToken() { drop(); }
    CallerToken(const CallerToken&) = delete;
    CallerToken& operator=(const CallerToken&) = delete;

    // Takes what the call's header names; false when the call cannot run as its caller (a
    // token this thread cannot take, or "the same" when none is held): it is refused.
    bool take(uint64_t named) {
        if (named == kSameToken) return held_ != nullptr;
        drop();
        if (named == kNoToken) return true;
        held_ = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(named));
        if (SetThreadToken(nullptr, held_)) return true;
        CloseHandle(held_);
        held_ = nullptr;
        return false;
    }

private:
    void drop() {
        if (!held_) return;
        SetThreadToken(nullptr, nullptr);
        CloseHandle(held_);
        held_ = nullptr;
    }

    HANDLE held_ = nullptr;
};

}  // namespace vantry::win32
