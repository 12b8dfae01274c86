/*
 * Counts users and signals one auto-reset event whenever the count changes. The count is changed
 * before the signal, so a woken waiter reads the new value; both waits check it again after
 * waking, as arrivals signal too.
 */
#include "surrogate/ServerLifetime.h"

#include <stdexcept>

namespace vantry::surrogate {

ServerLifetime::ServerLifetime(DWORD lingerMilliseconds)
    : linger_(lingerMilliseconds), changed_(::CreateEventW(nullptr, FALSE, FALSE, nullptr)) {
    if (!changed_) throw std::runtime_error("cannot create an event");
}

void ServerLifetime::userStarted() {
    ++users_;
    ::SetEvent(changed_.get());
}

void ServerLifetime::userEnded() {
    --users_;
    ::SetEvent(changed_.get());
}

void ServerLifetime::waitUntilIdle() {
    for (;;) {
        if (users_ > 0) {
            ::WaitForSingleObject(changed_.get(), INFINITE);
            continue;
        }
        // Nobody now: leave unless someone comes (or comes and goes) within the linger time.
        if (::WaitForSingleObject(changed_.get(), linger_) == WAIT_TIMEOUT && users_ == 0) return;
    }
}

// Returns as soon as the count is zero, with no linger time.
void ServerLifetime::waitUntilEmpty() {
    while (users_ > 0) ::WaitForSingleObject(changed_.get(), INFINITE);
}

}  // namespace vantry::surrogate
