// Shared pieces of member results.
#pragma once

#include <cstdint>

namespace vantry {

// A host status turned into a failure result: the status negated, so that a failure is
// negative. A negative status is kept as it is: negated, it would read as a page index or a
// handle, a failure taken for success.
inline int16_t negated(int32_t status) {
    return static_cast<int16_t>(status > 0 ? -status : status);
}

}  // namespace vantry
