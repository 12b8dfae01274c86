// One object's large tables, taken from the allocator already zero-filled. A block of this
// size comes from fresh pages that the system hands out as zeros, so making an object neither
// fills megabytes nor makes resident the pages that it never touches. Only for types whose
// initial state is all zero bytes: tests compare each such type with its value-initialized form.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>

namespace vantry {

struct FreeZeroed {
    void operator()(void* block) const { std::free(block); }
};

template <typename T>
using ZeroedPtr = std::unique_ptr<T, FreeZeroed>;

template <typename T>
ZeroedPtr<T> makeZeroed() {
    // Such a type's object comes into being in the allocated block with the block's bytes as
    // its value; nothing to construct and nothing to destroy.
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "a zero-filled block is only an object of a trivially copyable type");
    static_assert(alignof(T) <= alignof(std::max_align_t), "the allocator aligns to max_align_t");
    void* block = std::calloc(1, sizeof(T));
    if (!block) throw std::bad_alloc();
    return ZeroedPtr<T>(std::launder(static_cast<T*>(block)));
}

}  // namespace vantry
