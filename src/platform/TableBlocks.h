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
    virtual void* TakeZeroed(size_t bytes) = 0;
    // A block that TakeZeroed(bytes) handed out, given back from any thread; no one reads it after.
    virtual void Give(void* block, size_t bytes) noexcept = 0;
    // The same for a block whose user has zero-filled again every byte it wrote: kept as it is.
    virtual void GiveCleared(void* block, size_t bytes) noexcept { Give(block, bytes); }

    // The working storage of one call, as a stack frame would hold it: a block of `bytes` that
    // no other call holds until it is handed back, zero-filled when first made and left as
    // the last call left it after that. Lent from any thread; throws std::bad_alloc.
    virtual void* LendAsLeft(size_t bytes) = 0;
    // A block that LendAsLeft(bytes) handed out, from the thread that holds it.
    virtual void ReturnLent(void* block, size_t bytes) noexcept = 0;
};

// The blocks of the calling thread. A block given back is kept, zero-filled again, for the
// next object of the same size, so that a thread making one object after another neither
// maps nor unmaps pages for each; one block of each of a few sizes is kept. A block given back
// cleared by its user is kept without filling it again: a whole table block is megabytes, of
// which an object writes a small part. When the thread ends its kept blocks are freed, and
// blocks given back after that are freed as they come.
//
// The blocks it lends to calls are shared by every object of the thread, one call after
// another, instead of one copy per object. A call made while another holds a block (a message
// handled inside a host call, another thread) takes the next free one; a few are kept, and a
// call that finds all of them held has a block of its own, freed when it ends.
class ThreadTableBlocks final : public TableBlocks {
public:
    static constexpr size_t kSizes = 4;
    static constexpr size_t kLent = 4;  // call buffers kept: calls under way at once

    ThreadTableBlocks() = default;
    ~ThreadTableBlocks() override;
    ThreadTableBlocks(const ThreadTableBlocks&) = delete;
    ThreadTableBlocks& operator=(const ThreadTableBlocks&) = delete;

    void* TakeZeroed(size_t bytes) override;
    void Give(void* block, size_t bytes) noexcept override;
    void GiveCleared(void* block, size_t bytes) noexcept override;
    void* LendAsLeft(size_t bytes) override;
    void ReturnLent(void* block, size_t bytes) noexcept override;

    // The thread has ended: frees what is kept and keeps nothing more.
    void close() noexcept;
    size_t kept() const;  // blocks kept now
    size_t lent() const;  // call buffers held by calls now
    bool closed() const { return closed_.load(std::memory_order_acquire); }

private:
    struct Slot {
        std::atomic<size_t> bytes{0};  // 0 while no size has claimed it
        std::atomic<void*> block{nullptr};
    };
    struct CallSlot {
        std::atomic<bool> held{false};  // by a call, or for good once the thread has ended
        std::atomic<size_t> bytes{0};   // both changed only while held
        std::atomic<void*> block{nullptr};
    };
    Slot* slotFor(size_t bytes);
    void keep(void* block, size_t bytes, bool clear) noexcept;
    void release(CallSlot& slot) noexcept;
    static void freeUnheld(CallSlot& slot) noexcept;

    Slot slots_[kSizes];
    CallSlot lent_[kLent];
    std::atomic<bool> closed_{false};
};

// The calling thread's ThreadTableBlocks, made by its first call; objects hold it, so it
// outlives its thread while one of them lives.
std::shared_ptr<ThreadTableBlocks> threadTableBlocks();

}  // namespace vantry
