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

void* ThreadTableBlocks::Take(size_t bytes) {
    if (Slot* slot = slotFor(bytes))
        if (void* kept = slot->block.exchange(nullptr, std::memory_order_acq_rel)) return kept;
    void* block = std::calloc(1, bytes);
    if (!block) throw std::bad_alloc();
    return block;
}

void ThreadTableBlocks::Give(void* block, size_t bytes) noexcept {
    if (!block) return;
    Slot* slot = closed() ? nullptr : slotFor(bytes);
    if (!slot) {
        std::free(block);
        return;
    }
    // The next object finds it as the allocator hands out fresh pages: all zero.
    std::memset(block, 0, bytes);
    std::free(slot->block.exchange(block, std::memory_order_acq_rel));
    // A close that ran meanwhile found the slot empty: free what came after it.
    if (closed()) std::free(slot->block.exchange(nullptr, std::memory_order_acq_rel));
}

void ThreadTableBlocks::close() noexcept {
    closed_.store(true, std::memory_order_release);
    for (Slot& slot : slots_) std::free(slot.block.exchange(nullptr, std::memory_order_acq_rel));
}

size_t ThreadTableBlocks::kept() const {
    size_t count = 0;
    for (const Slot& slot : slots_)
        if (slot.block.load(std::memory_order_acquire)) ++count;
    return count;
}

}  // namespace vantry
