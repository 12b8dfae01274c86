// A host call made by the bridge runs as the calling thread of the worker would make it in
// process: under the thread's impersonation, when it has one. For each call the worker tells
// the bridge, in the slot's header, which token that is: none, the same as the slot's last
// call, or a new one (a handle made in the bridge's process). The bridge's serving thread
// keeps the token it took until a call names another or none, so a thread that impersonates
// one visitor across many calls hands it over once.
//
// Cost: the thread's token is looked at once per member call of the object (at its first host
// call; and for every host call made outside a member call); a new token costs a handle copy
// and the bridge's token change besides.
#pragma once

#include <windows.h>

#include <cstdint>

#include "automation/AutomationError.h"
#include "platform/win32/WinHandles.h"

namespace vantry::win32 {

constexpr uint64_t kNoToken = 0;
constexpr uint64_t kSameToken = 1;  // never a handle: those are multiples of 4

// What the calling thread's last look at its token found, and when: it holds for the rest of
// the member call it was made in (nothing but the component runs on the thread meanwhile, so
// the token cannot change), never after.
struct TokenLook {
    uint64_t memberCall = 0;  // the member call under way; 0: none
    uint64_t lookedIn = 0;    // the member call the look was made in; 0: none
    bool impersonating = false;
    LUID id{};  // the token's own id, when impersonating
};

// The worker's side, one per slot: what the next call's header names.
class CallerIdentity {
public:
    uint64_t forCall(HANDLE bridgeProcess, TokenLook& look) {
        const bool known = look.memberCall != 0 && look.lookedIn == look.memberCall;
        if (known && !look.impersonating) {
            held_ = false;
            return kNoToken;
        }
        if (known && held_ && same(look.id, id_)) return kSameToken;
        UniqueHandle token;
        look.lookedIn = look.memberCall;
        look.impersonating = false;
        // Opened as the process: a visitor's token that grants its user nothing still passes.
        if (!OpenThreadToken(GetCurrentThread(), TOKEN_IMPERSONATE | TOKEN_QUERY, TRUE,
                             token.put())) {
            const DWORD error = GetLastError();
            if (error != ERROR_NO_TOKEN) refuse(look, error);
            held_ = false;
            return kNoToken;
        }
        TOKEN_STATISTICS statistics{};
        DWORD size = 0;
        if (!GetTokenInformation(token.get(), TokenStatistics, &statistics, sizeof statistics,
                                 &size))
            refuse(look, GetLastError());
        look.impersonating = true;
        look.id = statistics.TokenId;
        // The same token object: the bridge's handle sees any change made to it since.
        if (held_ && same(statistics.TokenId, id_)) return kSameToken;
        HANDLE theirs = nullptr;
        // Ours is closed whether or not the copy is made.
        if (!DuplicateHandle(GetCurrentProcess(), token.detach(), bridgeProcess, &theirs, 0, FALSE,
                             DUPLICATE_SAME_ACCESS | DUPLICATE_CLOSE_SOURCE))
            refuse(look, GetLastError());
        held_ = true;
        id_ = statistics.TokenId;
        return reinterpret_cast<uintptr_t>(theirs);
    }
    // After a call that failed: the bridge may not hold the token, the next call hands it again.
    void forget() { held_ = false; }

private:
    static bool same(const LUID& a, const LUID& b) {
        return a.LowPart == b.LowPart && a.HighPart == b.HighPart;
    }
    // Making the call as the process would give it an identity the page does not have.
    [[noreturn]] static void refuse(TokenLook& look, DWORD error) {
        look.lookedIn = 0;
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
