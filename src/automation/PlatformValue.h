// A value of a type that the core does not model (a byte, an unsigned or 64-bit integer, a
// decimal, an array, an object), carried through a Variant unchanged. Only the platform
// layer that made it reads it back; the core asks it for nothing but its text.
#pragma once

#include <cstdint>

#include "automation/BStr.h"

namespace vantry {

class PlatformValue {
public:
    virtual ~PlatformValue() = default;

    // The automation type number of the value (17 for a byte, 14 for a decimal, ...), never
    // one of the types that Variant models itself.
    virtual uint16_t type() const = 0;
    // The text the platform's conversion gives, asked for when it is needed; a value without
    // text raises AutomationError (type mismatch).
    virtual BStr text() const = 0;
    virtual bool equals(const PlatformValue& other) const = 0;
};

}  // namespace vantry
