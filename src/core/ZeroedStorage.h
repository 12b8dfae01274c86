// One object's large tables, taken already zero-filled: from the platform's table blocks when
// it has them (a thread's kept block, zero-filled again), else from the allocator, whose
// blocks of this size come from fresh pages that the system hands out as zeros. So making an
// object neither fills megabytes nor makes resident the pages that it never touches. Only for
// types whose initial state is all zero bytes: tests compare each such type with its
// value-initialized form.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "platform/TableBlocks.h"

namespace vantry {

// A table that knows what its object wrote, and zero-fills that again (clearWritten()).
template <typename T, typename = void>
struct ClearsWhatItWrote : std::false_type {};
template <typename T>
struct ClearsWhatItWrote<T, std::void_t<decltype(std::declval<T&>().clearWritten())>>
    : std::true_type {};

// Gives the block back where it came from: cleared by the table itself where it can, so that
// the blocks do not fill megabytes of which an object wrote a few pages.
template <typename T>
struct GiveZeroed {
    TableBlocks* blocks = nullptr;  // null: the allocator
    void operator()(T* table) const {
        if (!blocks) {
            std::free(table);
        } else if constexpr (ClearsWhatItWrote<T>::value) {
            table->clearWritten();
            blocks->GiveCleared(table, sizeof(T));
        } else {
            blocks->Give(table, sizeof(T));
        }
    }
};

template <typename T>
using ZeroedPtr = std::unique_ptr<T, GiveZeroed<T>>;

template <typename T>
ZeroedPtr<T> makeZeroed(TableBlocks* blocks = nullptr) {
    // Such a type's object comes into being in the allocated block with the block's bytes as
    // its value; nothing to construct and nothing to destroy.
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "a zero-filled block is only an object of a trivially copyable type");
    static_assert(alignof(T) <= alignof(std::max_align_t), "the allocator aligns to max_align_t");
    void* block = blocks ? blocks->TakeZeroed(sizeof(T)) : std::calloc(1, sizeof(T));
    if (!block) throw std::bad_alloc();
    return ZeroedPtr<T>(std::launder(static_cast<T*>(block)), GiveZeroed<T>{blocks});
}

}  // namespace vantry
