// Where an object's large tables come from: zero-filled blocks, taken when the object is made
// and given back when it goes.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>

namespace vantry {

struct TableBlocks {
    virtual ~TableBlocks() = default;
    // A zero-filled block of `bytes`, aligned as the allocator aligns; throws std::bad_alloc.
    virtual void* Take(size_t bytes) = 0;
    // A block that Take(bytes) handed out, given back from any thread; no one reads it after.
    virtual void Give(void* block, size_t bytes) noexcept = 0;
};

// The blocks of the calling thread. A block given back is kept, zero-filled again, for the
// next object of the same size, so that a thread making one object after another neither
// maps nor unmaps pages for each; one block of each of a few sizes is kept. When the thread
// ends its kept blocks are freed, and blocks given back after that are freed as they come.
class ThreadTableBlocks final : public TableBlocks {
public:
    static constexpr size_t kSizes = 4;

    ThreadTableBlocks() = default;
    ~ThreadTableBlocks() override;
    ThreadTableBlocks(const ThreadTableBlocks&) = delete;
    ThreadTableBlocks& operator=(const ThreadTableBlocks&) = delete;

    void* Take(size_t bytes) override;
    void Give(void* block, size_t bytes) noexcept override;

    // The thread has ended: frees what is kept and keeps nothing more.
    void close() noexcept;
    size_t kept() const;  // blocks kept now
    bool closed() const { return closed_.load(std::memory_order_acquire); }

private:
    struct Slot {
        std::atomic<size_t> bytes{0};  // 0 while no size has claimed it
        std::atomic<void*> block{nullptr};
    };
    Slot* slotFor(size_t bytes);

    Slot slots_[kSizes];
    std::atomic<bool> closed_{false};
};

// The calling thread's ThreadTableBlocks, made by its first call; objects hold it, so it
// outlives its thread while one of them lives.
std::shared_ptr<ThreadTableBlocks> threadTableBlocks();

}  // namespace vantry
