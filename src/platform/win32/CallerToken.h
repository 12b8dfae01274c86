// A host call made by the bridge runs as the calling thread of the worker would make it in
// process: under the thread's impersonation, when it has one. The worker hands the bridge its
// thread's token for each call (a handle made in the bridge's process); the bridge's serving
// thread takes it for the call and drops it after. A thread that runs as the process costs
// one look at its token, nothing more.
#pragma once

#include <windows.h>

#include <cstdint>

#include "automation/AutomationError.h"

namespace vantry::win32 {

// The worker's side: the calling thread's impersonation token as a handle in the bridge's
// process (0 when the thread has none). The bridge closes it once the call is made.
inline uint64_t tokenForBridge(HANDLE bridgeProcess) {
    HANDLE token = nullptr;
    // Opened as the process: a visitor's token that grants its user nothing is still passed.
    if (!OpenThreadToken(GetCurrentThread(), TOKEN_IMPERSONATE | TOKEN_QUERY, TRUE, &token)) {
        const DWORD error = GetLastError();
        if (error == ERROR_NO_TOKEN) return 0;
        // Making the call as the process would give it an identity the page does not have.
        throw AutomationError(static_cast<HResult>(HRESULT_FROM_WIN32(error)),
                              ascii("Cannot pass the thread's impersonation to the host bridge"));
    }
    HANDLE theirs = nullptr;
    // Ours is closed whether or not the copy is made.
    const BOOL handed = DuplicateHandle(GetCurrentProcess(), token, bridgeProcess, &theirs, 0,
                                        FALSE, DUPLICATE_SAME_ACCESS | DUPLICATE_CLOSE_SOURCE);
    if (!handed)
        throw AutomationError(static_cast<HResult>(HRESULT_FROM_WIN32(GetLastError())),
                              ascii("Cannot pass the thread's impersonation to the host bridge"));
    return reinterpret_cast<uintptr_t>(theirs);
}

// The bridge's side: the serving thread runs under the caller's token while this lives, and
// goes back to the bridge's own identity after, the token closed.
class CallerToken {
public:
    explicit CallerToken(uint64_t handle)
        : token_(reinterpret_cast<HANDLE>(static_cast<uintptr_t>(handle))) {
        if (token_) taken_ = SetThreadToken(nullptr, token_) != 0;
    }
    ~CallerToken() {
        if (taken_) SetThreadToken(nullptr, nullptr);
        if (token_) CloseHandle(token_);
    }
    CallerToken(const CallerToken&) = delete;
    CallerToken& operator=(const CallerToken&) = delete;

    // False when the caller had a token that this thread could not take: the call is refused.
    bool ok() const { return !token_ || taken_; }

private:
    HANDLE token_;
    bool taken_ = false;
};

}  // namespace vantry::win32
