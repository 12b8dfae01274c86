// How long the surrogate stays: while any object or server lock lives, and a short, fixed
// while after the last one is gone, so that the next page's objects find it still running.
#pragma once

#include <windows.h>

#include <atomic>

#include "platform/win32/WinHandles.h"

namespace vantry::surrogate {

class ServerLifetime {
public:
    explicit ServerLifetime(DWORD lingerMilliseconds);

    void userStarted();  // an object or a server lock
    void userEnded();

    // Returns once no user has lived for the linger time (also when none ever came).
    void waitUntilIdle();
    // Returns once the users that came in the meantime are gone too.
    void waitUntilEmpty();

private:
    DWORD linger_;
    std::atomic<long> users_{0};
    win32::UniqueHandle changed_;  // auto-reset: set at every start and end
};

}  // namespace vantry::surrogate
