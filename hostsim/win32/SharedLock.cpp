/*
 * Implements the shared and exclusive lock in one pointer-sized field, used in place as an
 * SRWLOCK; a thread must release in the mode it acquired and must not acquire again while holding
 * it.
 */
#include "SharedLock.h"

#include <windows.h>

namespace hostsim {

static_assert(sizeof(SRWLOCK) == sizeof(void*), "an SRWLOCK is one pointer");

namespace {
PSRWLOCK srw(void*& state) { return reinterpret_cast<PSRWLOCK>(&state); }
}  // namespace

void SharedLock::lock() { ::AcquireSRWLockExclusive(srw(state_)); }
void SharedLock::unlock() { ::ReleaseSRWLockExclusive(srw(state_)); }
void SharedLock::lock_shared() { ::AcquireSRWLockShared(srw(state_)); }
void SharedLock::unlock_shared() { ::ReleaseSRWLockShared(srw(state_)); }

}  // namespace hostsim
