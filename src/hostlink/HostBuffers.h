// Fixed buffers handed to the host library, each with its guard after it, and the one rule
// for cutting them by the length that the library set.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "automation/AutomationError.h"
#include "automation/BStr.h"
#include "automation/TextConversion.h"
#include "hostlink/BufferGuard.h"

namespace vantry {

// The first `length` bytes of a library-filled buffer of `size` bytes: a length above
// the size gives the whole buffer, 0 the empty text; a negative length is the library's
// fault and raises AutomationError (invalid argument).
BStr cutBuffer(const char* buffer, size_t size, int32_t length);
// The same rule as a byte count, for callers that keep the bytes themselves.
size_t cutCount(size_t size, int32_t length);

// A fixed buffer of N characters for the library to fill, with one byte more for a NUL and
// then the guard. One of a member call's buffers, which the objects of a thread share one call
// after another: `clear` gives a host call the NULs that a fresh buffer holds.
template <size_t N>
class HostBuffer {
public:
    static constexpr size_t size = N;

    HostBuffer& clear() {
        bytes_.fill('\0');
        return *this;
    }

    char* data() { return bytes_.data(); }
    const char* data() const { return bytes_.data(); }

    // Fills the buffer with `pad`, then puts `text` (its code page form, at most N bytes)
    // at the front. Returns the number of bytes put there.
    size_t preset(const BStr& text, char pad) {
        bytes_.fill(pad);
        bytes_[N] = '\0';
        std::string narrow = toCodePage(text);
        return narrow.copy(bytes_.data(), narrow.size() < N ? narrow.size() : N);
    }

    BStr cut(int32_t length) const { return cutBuffer(bytes_.data(), N, length); }
    BStr whole() const { return fromCodePage(bytes_.data(), N); }

    BufferGuard& guard() { return guard_; }
    template <typename F>
    void forEachGuard(F&& f) {
        f(guard_);
    }

private:
    std::array<char, N + 1> bytes_{};
    BufferGuard guard_;
};

// A writable 8-bit copy of a text for the library, NUL-terminated. The copy ends at the end
// of its slot, so that the guard follows right after its NUL, however long the text is.
class HostText {
public:
    // The longest copy: the most bytes that a 16-bit length can count.
    static constexpr size_t capacity = 32767;

    // Copies the text's code page form into the slot. A longer copy cannot be handed to the
    // library with a length it reads right: AutomationError (invalid argument).
    HostText& put(const BStr& text);

    char* data() { return bytes_.data() + (capacity - length_); }
    // The length the library is told: the bytes of the copy, which in a multi-byte code page
    // can be more than the text's characters.
    int32_t length() const { return static_cast<int32_t>(length_); }
    // What the library left in the copy, converted back by its byte length.
    BStr text() const;

    BufferGuard& guard() { return guard_; }
    template <typename F>
    void forEachGuard(F&& f) {
        f(guard_);
    }

private:
    size_t length_ = 0;  // before the bytes: a write past them cannot reach it
    std::array<char, capacity + 1> bytes_{};
    BufferGuard guard_;
};

}  // namespace vantry
