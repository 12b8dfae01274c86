// A signal between two processes over a counter in shared memory: the waiting side first
// spins a short while on the counter, and only then sleeps on an event, saying so, so that
// the raising side sets the event only for a sleeper. Under Wine an event wait is a round
// trip through the wine server (120-200 us); an answer that comes within the spin costs about
// a microsecond.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>

namespace vantry::win32 {

// About a third of a millisecond of spinning: a host call that answers within it is never
// slept for, and a side left idle sleeps soon after.
constexpr int kSpinReads = 20000;

enum class Awaited { Reached, Ended, TimedOut };

// Waits until `counter` reaches `value`: spins about `spins` reads, then sleeps on `event`,
// saying so in `sleeps`. Ended when `other` (a process, may be null) ends first; TimedOut
// after `timeoutMs` of sleeping (INFINITE: never).
inline Awaited awaitCounter(std::atomic<uint32_t>& counter, uint32_t value,
                            std::atomic<uint32_t>& sleeps, HANDLE event, HANDLE other,
                            DWORD timeoutMs, int spins = kSpinReads) {
    for (int i = 0; i < spins; ++i) {
        if (counter.load(std::memory_order_acquire) == value) return Awaited::Reached;
        YieldProcessor();
    }
    const ULONGLONG start = GetTickCount64();
    for (;;) {
        sleeps.store(1, std::memory_order_seq_cst);
        if (counter.load(std::memory_order_seq_cst) == value) {
            sleeps.store(0);
            return Awaited::Reached;
        }
        DWORD wait = INFINITE;
        if (timeoutMs != INFINITE) {
            const ULONGLONG spent = GetTickCount64() - start;
            if (spent >= timeoutMs) {
                sleeps.store(0);
                return Awaited::TimedOut;
            }
            wait = static_cast<DWORD>(timeoutMs - spent);
        }
        HANDLE waits[] = {event, other};
        const DWORD woke = WaitForMultipleObjects(other ? 2 : 1, waits, FALSE, wait);
        sleeps.store(0);
        if (woke == WAIT_OBJECT_0) continue;  // the counter is looked at again
        if (woke == WAIT_OBJECT_0 + 1) {
            // Ended: unless the answer came just before.
            return counter.load(std::memory_order_acquire) == value ? Awaited::Reached
                                                                    : Awaited::Ended;
        }
        if (woke == WAIT_TIMEOUT) continue;  // the elapsed time decides
        return Awaited::Ended;               // a handle that cannot be waited on
    }
}

// Sets `counter` to `value` and wakes the other side if it sleeps.
inline void raiseCounter(std::atomic<uint32_t>& counter, uint32_t value,
                         std::atomic<uint32_t>& sleeps, HANDLE event) {
    counter.store(value, std::memory_order_seq_cst);
    if (sleeps.exchange(0, std::memory_order_seq_cst)) SetEvent(event);
}

}  // namespace vantry::win32
