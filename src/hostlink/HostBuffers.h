// Fixed buffers handed to the host library, and the one rule for cutting them by the
// length that the library set.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "automation/AutomationError.h"
#include "automation/BStr.h"
#include "automation/TextConversion.h"

namespace vantry {

// The first `length` characters of a library-filled buffer of `size` bytes: a length above
// the size gives the whole buffer, 0 the empty text; a negative length is the library's
// fault and raises AutomationError (invalid argument).
BStr cutBuffer(const char* buffer, size_t size, int32_t length);
// The same rule as a character count, for callers that keep the bytes themselves.
size_t cutCount(size_t size, int32_t length);

// A fixed buffer of N characters for the library to fill, with one byte more for a NUL.
template <size_t N>
class HostBuffer {
public:
    static constexpr size_t size = N;

    HostBuffer() { bytes_.fill('\0'); }

    char* data() { return bytes_.data(); }
    const char* data() const { return bytes_.data(); }

    // Fills the buffer with `pad`, then puts `text` (its code page form, at most N
    // characters) at the front.
    void preset(const BStr& text, char pad) {
        bytes_.fill(pad);
        bytes_[N] = '\0';
        std::string narrow = toCodePage(text);
        narrow.copy(bytes_.data(), narrow.size() < N ? narrow.size() : N);
    }

    BStr cut(int32_t length) const { return cutBuffer(bytes_.data(), N, length); }
    BStr whole() const { return fromCodePage(bytes_.data(), N); }

private:
    std::array<char, N + 1> bytes_;
};

// A writable 8-bit copy of a text for the library, NUL-terminated, never shorter than the
// character count that goes with it.
class HostText {
public:
    explicit HostText(const BStr& text);

    char* data() { return bytes_.data(); }
    // The number of characters of the original text, as the library is told.
    int32_t length() const { return length_; }
    // What the library left in the copy, converted back (same number of characters).
    BStr text() const;

private:
    std::string bytes_;
    int32_t length_;
};

// A character count as a 16-bit library argument. Longer texts are counted as 32767 so a
// library that trusts the count still stays inside the copy.
int16_t shortLength(int32_t length);

}  // namespace vantry
