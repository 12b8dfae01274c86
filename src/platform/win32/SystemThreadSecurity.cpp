// Win32: the thread's impersonation token, dropped with RevertToSelf and put back with
// SetThreadToken.
#include <windows.h>

#include "platform/SystemServices.h"
#include "platform/win32/WinHandles.h"

namespace vantry {
namespace {

class Win32ThreadSecurity : public ThreadSecurity {
public:
    Token SaveImpersonation() override {
        HANDLE token = nullptr;
        // Opened as the process, so that a visitor without rights on its own token still
        // gets it back.
        if (::OpenThreadToken(::GetCurrentThread(), TOKEN_IMPERSONATE | TOKEN_QUERY, TRUE, &token))
            return reinterpret_cast<Token>(token);
        const DWORD error = ::GetLastError();
        if (error == ERROR_NO_TOKEN) return 0;
        // The thread has an identity that could not be saved: dropping it would lose it.
        throw AutomationError(static_cast<HResult>(HRESULT_FROM_WIN32(error)),
                              ascii("Cannot save the thread's impersonation"));
    }

    void RevertToSelf() override { ::RevertToSelf(); }

    void RestoreImpersonation(Token token) override {
        win32::UniqueHandle saved(reinterpret_cast<HANDLE>(token));
        ::SetThreadToken(nullptr, saved.get());  // a null token leaves the thread without one
    }
};

}  // namespace

std::shared_ptr<ThreadSecurity> systemThreadSecurity() {
    return std::make_shared<Win32ThreadSecurity>();
}

}  // namespace vantry
