// The kept blocks of one thread: one slot per size, each holding at most one block, handed
// over with one atomic exchange so that a block can come back from any thread.
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/TableBlocks.h"

namespace vantry {

ThreadTableBlocks::~ThreadTableBlocks() { close(); }

ThreadTableBlocks::Slot* ThreadTableBlocks::slotFor(size_t bytes) {
    for (Slot& slot : slots_) {
        size_t claimed = slot.bytes.load(std::memory_order_acquire);
        if (claimed == bytes) return &slot;
        // A give from another thread may claim the slot first, for this size or another.
        if (claimed == 0 &&
            (slot.bytes.compare_exchange_strong(claimed, bytes) || claimed == bytes))
            return &slot;
    }
    return nullptr;  // more sizes than slots: this one is not kept
}

void* ThreadTableBlocks::TakeZeroed(size_t bytes) {
    if (Slot* slot = slotFor(bytes))
        if (void* kept = slot->block.exchange(nullptr, std::memory_order_acq_rel)) return kept;
    void* block = std::calloc(1, bytes);
    if (!block) throw std::bad_alloc();
    return block;
}

void ThreadTableBlocks::Give(void* block, size_t bytes) noexcept { keep(block, bytes, true); }

void ThreadTableBlocks::GiveCleared(void* block, size_t bytes) noexcept {
    keep(block, bytes, false);
}

void ThreadTableBlocks::keep(void* block, size_t bytes, bool clear) noexcept {
    if (!block) return;
    Slot* slot = closed() ? nullptr : slotFor(bytes);
    if (!slot) {
        std::free(block);
        return;
    }
    // The next object finds it as the allocator hands out fresh pages: all zero.
    if (clear) std::memset(block, 0, bytes);
    std::free(slot->block.exchange(block, std::memory_order_acq_rel));
    // A close that ran meanwhile found the slot empty: free what came after it.
    if (closed()) std::free(slot->block.exchange(nullptr, std::memory_order_acq_rel));
}

void* ThreadTableBlocks::LendAsLeft(size_t bytes) {
    for (CallSlot& slot : lent_) {
        bool held = false;
        if (!slot.held.compare_exchange_strong(held, true)) continue;
        void* block = slot.block.load(std::memory_order_relaxed);
        if (block && slot.bytes.load(std::memory_order_relaxed) == bytes) return block;
        std::free(block);
        block = std::calloc(1, bytes);
        slot.block.store(block, std::memory_order_relaxed);
        slot.bytes.store(block ? bytes : 0, std::memory_order_relaxed);
        if (block) return block;
        release(slot);
        throw std::bad_alloc();
    }
    // Every kept block is held by a call under way: this call has one of its own.
    void* block = std::calloc(1, bytes);
    if (!block) throw std::bad_alloc();
    return block;
}

void ThreadTableBlocks::ReturnLent(void* block, size_t) noexcept {
    if (!block) return;
    for (CallSlot& slot : lent_) {
        if (slot.block.load(std::memory_order_relaxed) == block) {
            release(slot);
            return;
        }
    }
    std::free(block);
}

void ThreadTableBlocks::release(CallSlot& slot) noexcept {
    slot.held.store(false);
    // A close that ran while the call held the block left it: whichever of the two takes the
    // slot first frees it.
    if (closed_.load()) freeUnheld(slot);
}

void ThreadTableBlocks::freeUnheld(CallSlot& slot) noexcept {
    bool held = false;
    // Taken for good: the slot lends nothing after this.
    if (slot.held.compare_exchange_strong(held, true))
        std::free(slot.block.exchange(nullptr, std::memory_order_relaxed));
}

void ThreadTableBlocks::close() noexcept {
    closed_.store(true);
    for (Slot& slot : slots_) std::free(slot.block.exchange(nullptr, std::memory_order_acq_rel));
    for (CallSlot& slot : lent_) freeUnheld(slot);
}

size_t ThreadTableBlocks::lent() const {
    size_t count = 0;
    for (const CallSlot& slot : lent_)
        if (slot.held.load() && slot.block.load(std::memory_order_relaxed)) ++count;
    return count;
}

size_t ThreadTableBlocks::kept() const {
    size_t count = 0;
    for (const Slot& slot : slots_)
        if (slot.block.load(std::memory_order_acquire)) ++count;
    return count;
}

}  // namespace vantry
