// The reader-writer lock of the calls and of each plant: many threads read at once, a writer
// is rare. On Windows a slim reader-writer lock, whose shared acquire is one atomic step (the
// runtime's std::shared_mutex there takes a mutex inside every acquire, so readers queue
// behind each other); elsewhere the standard one.
#pragma once

#include <shared_mutex>

namespace hostsim {

#if defined(_WIN32)
class SharedLock {
public:
    SharedLock() = default;
    SharedLock(const SharedLock&) = delete;
    SharedLock& operator=(const SharedLock&) = delete;

    void lock();
    void unlock();
    void lock_shared();
    void unlock_shared();

private:
    void* state_ = nullptr;  // the SRWLOCK: one pointer, all zero when free
};
#else
using SharedLock = std::shared_mutex;
#endif

}  // namespace hostsim
