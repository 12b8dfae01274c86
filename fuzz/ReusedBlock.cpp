// The fuzz targets' operator new and delete, which keep the two large blocks of an input for
// the next: a DBInterface's page tables, about 2 MB, and its host scratch area, about 130 KB,
// made and freed once per input. Fresh memory for each (mapping, page faults, the sanitizer's
// shadow) took a quarter of the time. The object's construction fills each block as it would
// fresh memory, so every input still runs as it would on its own; while kept, a block is
// poisoned, so a use after its free is still reported. Everything else goes to the sanitizer's
// malloc and free.
#include <sanitizer/allocator_interface.h>
#include <sanitizer/asan_interface.h>

#include <cstdlib>
#include <new>

#include "model/HostScratch.h"
#include "core/PageTable.h"

namespace {

struct KeptBlock {
    const size_t size;
    void* block = nullptr;
};
KeptBlock kept[] = {{sizeof(vantry::PageTable)}, {sizeof(vantry::HostScratch)}};

KeptBlock* keptFor(size_t size) {
    for (KeptBlock& k : kept)
        if (k.size == size) return &k;
    return nullptr;
}

void* allocate(size_t size) {
    KeptBlock* k = keptFor(size);
    if (k && k->block) {
        void* block = k->block;
        k->block = nullptr;
        ASAN_UNPOISON_MEMORY_REGION(block, size);
        return block;
    }
    void* block = std::malloc(size ? size : 1);
    if (!block) throw std::bad_alloc();
    return block;
}

void release(void* block) {
    if (!block) return;
    const size_t size = __sanitizer_get_allocated_size(block);
    KeptBlock* k = keptFor(size);
    if (k && !k->block) {
        ASAN_POISON_MEMORY_REGION(block, size);
        k->block = block;
        return;
    }
    std::free(block);
}

}  // namespace

void* operator new(size_t size) { return allocate(size); }
void* operator new[](size_t size) { return allocate(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* block) noexcept { release(block); }
void operator delete[](void* block) noexcept { release(block); }
void operator delete(void* block, size_t) noexcept { release(block); }
void operator delete[](void* block, size_t) noexcept { release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { release(block); }
