#include "hostlink/HostBuffers.h"

namespace vantry {

size_t cutCount(size_t size, int32_t length) {
    if (length < 0) throw AutomationError::invalidArgument();
    return static_cast<size_t>(length) < size ? static_cast<size_t>(length) : size;
}

BStr cutBuffer(const char* buffer, size_t size, int32_t length) {
    return fromCodePage(buffer, cutCount(size, length));
}

HostText::HostText(const BStr& text)
    : bytes_(toCodePage(text)),
      length_(text.size() > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(text.size())) {
    if (bytes_.size() < static_cast<size_t>(length_)) bytes_.resize(length_, ' ');
    bytes_.push_back('\0');
}

BStr HostText::text() const {
    return fromCodePage(bytes_.data(), static_cast<size_t>(length_));
}

int16_t shortLength(int32_t length) {
    return length > 32767 ? int16_t(32767) : static_cast<int16_t>(length);
}

}  // namespace vantry
