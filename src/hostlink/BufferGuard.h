// What follows every buffer that the host library fills: a guard value, which a write past the
// buffer breaks, and slack, which takes the rest of a short overrun so that it reaches neither
// the next buffer nor what the heap keeps after the block.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vantry {

constexpr size_t kGuardSize = 8;
constexpr size_t kGuardTrailer = 256;  // guard and slack: a write of up to this many bytes past
                                       // a buffer stays inside its own trailer

using GuardValue = std::array<unsigned char, kGuardSize>;

struct BufferGuard {
    GuardValue value{};  // set by the object's guarded host link when it starts watching it
    std::array<unsigned char, kGuardTrailer - kGuardSize> slack{};
};
static_assert(alignof(BufferGuard) == 1, "a guard follows its buffer without padding");

// An array that the library fills, with its guard right after its last element.
template <typename T, size_t N>
struct GuardedArray {
    std::array<T, N> items{};
    BufferGuard guard;

    T* data() { return items.data(); }

    template <typename F>
    void forEachGuard(F&& f) {
        f(guard);
    }
};

}  // namespace vantry
