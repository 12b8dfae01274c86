// The reader-writer locks of the calls and of each plant: many threads read at once, a writer
// is rare.
//
// SharedLock is one such lock: on Windows a slim reader-writer lock, whose shared acquire is one
// atomic step (the runtime's std::shared_mutex there takes a mutex inside every acquire, so
// readers queue behind each other); elsewhere the standard one.
//
// ReadMostlyLock spreads its readers over several SharedLocks by thread, each on a cache line
// of its own, and a writer takes them all. Even one atomic step on a line that every call of
// every thread writes costs a transfer of that line per call, which caps the calls of all
// threads together near what one thread makes alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <shared_mutex>
#include <thread>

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

// The calling thread's share among `count` (a power of two up to 256): the same for the thread's
// whole life, and spread over the shares however its identifier is aligned.
inline size_t threadShare(size_t count) {
    const uint64_t id = std::hash<std::thread::id>()(std::this_thread::get_id());
    return static_cast<size_t>((id * 0x9E3779B97F4A7C15ull) >> 56) & (count - 1);
}

class ReadMostlyLock {
public:
    static constexpr size_t kShares = 16;

    void lock() {
        for (Share& share : shares_) share.lock.lock();
    }
    void unlock() {
        for (size_t i = kShares; i-- > 0;) shares_[i].lock.unlock();
    }
    void lock_shared() { lockShared(threadShare(kShares)); }
    void unlock_shared() { unlockShared(threadShare(kShares)); }
    // The same with the share given: a caller that takes several locks finds its share once.
    void lockShared(size_t share) { shares_[share].lock.lock_shared(); }
    void unlockShared(size_t share) { shares_[share].lock.unlock_shared(); }

private:
    struct alignas(64) Share {
        SharedLock lock;
    };
    Share shares_[kShares];
};

// A ReadMostlyLock held shared on one share, from construction or lock() to destruction or
// unlock().
class SharedHold {
public:
    SharedHold() = default;
    SharedHold(ReadMostlyLock& lock, size_t share) { this->lock(lock, share); }
    ~SharedHold() { unlock(); }
    SharedHold(const SharedHold&) = delete;
    SharedHold& operator=(const SharedHold&) = delete;

    void lock(ReadMostlyLock& lock, size_t share) {
        unlock();
        lock.lockShared(share);
        lock_ = &lock;
        share_ = share;
    }
    void unlock() {
        if (lock_) lock_->unlockShared(share_);
        lock_ = nullptr;
    }
    bool held() const { return lock_ != nullptr; }

private:
    ReadMostlyLock* lock_ = nullptr;
    size_t share_ = 0;
};

}  // namespace hostsim
