// Shared pieces of member results.
#pragma once

#include <cstdint>

namespace vantry {

// A host status turned into a failure result. -32768 has no positive twin in 16 bits and
// stays -32768, which is still a failure.
inline int16_t negated(int32_t status) { return static_cast<int16_t>(-status); }

}  // namespace vantry
