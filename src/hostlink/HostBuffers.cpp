/*
 * Clamps library-set lengths before decoding buffers, and places outgoing text at the end of its
 * slot.
 */
#include "hostlink/HostBuffers.h"

#include <cstring>

namespace vantry {

size_t cutCount(size_t size, int32_t length) {
    // Must precede the cast, which would turn -1 into a huge count and yield the whole buffer.
    if (length < 0) throw AutomationError::invalidArgument();
    return static_cast<size_t>(length) < size ? static_cast<size_t>(length) : size;
}

BStr cutBuffer(const char* buffer, size_t size, int32_t length) {
    return fromCodePage(buffer, cutCount(size, length));
}

HostText& HostText::put(const BStr& text) {
    std::string narrow = toCodePage(text);
    if (narrow.size() > capacity) throw AutomationError::invalidArgument();
    // Set before the copy because data() depends on it: 3 bytes start at index 32764, just before
    // the NUL at 32767.
    length_ = narrow.size();
    std::memcpy(data(), narrow.data(), length_);
    bytes_[capacity] = '\0';
    return *this;
}

BStr HostText::text() const { return fromCodePage(bytes_.data() + (capacity - length_), length_); }

}  // namespace vantry
