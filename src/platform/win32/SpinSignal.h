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

namespace spin {

// True when `counter` reached `value` within about `spins` reads.
inline bool spinFor(const std::atomic<uint32_t>& counter, uint32_t value, int spins) {
    for (int i = 0; i < spins; ++i) {
        if (counter.load(std::memory_order_acquire) == value) return true;
        YieldProcessor();
    }
    return false;
}

// The milliseconds left of `timeoutMs` since `start` (INFINITE: never runs out), 0 when none.
inline DWORD timeLeft(DWORD timeoutMs, ULONGLONG start) {
    if (timeoutMs == INFINITE) return INFINITE;
    const ULONGLONG spent = GetTickCount64() - start;
    return spent >= timeoutMs ? 0 : static_cast<DWORD>(timeoutMs - spent);
}

}  // namespace spin

// Waits until `counter` reaches `value`: spins about `spins` reads, then sleeps on `event`,
// saying so in `sleeps`. Ended when `other` (a process, may be null) ends first; TimedOut
// after `timeoutMs` of sleeping (INFINITE: never).
inline Awaited awaitCounter(std::atomic<uint32_t>& counter, uint32_t value,
                            std::atomic<uint32_t>& sleeps, HANDLE event, HANDLE other,
                            DWORD timeoutMs, int spins = kSpinReads) {
    if (spin::spinFor(counter, value, spins)) return Awaited::Reached;
    const ULONGLONG start = GetTickCount64();
    for (;;) {
        sleeps.store(1, std::memory_order_seq_cst);
        if (counter.load(std::memory_order_seq_cst) == value) {
            sleeps.store(0);
            return Awaited::Reached;
        }
        const DWORD wait = spin::timeLeft(timeoutMs, start);
        if (wait == 0) {
            sleeps.store(0);
            return Awaited::TimedOut;
        }
        HANDLE waits[] = {event, other};
        const DWORD woke = WaitForMultipleObjects(other ? 2 : 1, waits, FALSE, wait);
        sleeps.store(0);
        // The event, or the time: the counter and the elapsed time are looked at again.
        if (woke == WAIT_OBJECT_0 || woke == WAIT_TIMEOUT) continue;
        // Ended (or a handle that cannot be waited on): unless the answer came just before.
        const bool answered =
            woke == WAIT_OBJECT_0 + 1 && counter.load(std::memory_order_acquire) == value;
        return answered ? Awaited::Reached : Awaited::Ended;
    }
}

// Sets `counter` to `value` and wakes the other side if it sleeps.
inline void raiseCounter(std::atomic<uint32_t>& counter, uint32_t value,
                         std::atomic<uint32_t>& sleeps, HANDLE event) {
    counter.store(value, std::memory_order_seq_cst);
    if (sleeps.exchange(0, std::memory_order_seq_cst)) SetEvent(event);
}

}  // namespace vantry::win32
