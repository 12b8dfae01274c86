// The bytes of this process's heaps that are handed out: what objects hold of them, without
// the allocator's free lists.
#pragma once

#include <cstdint>

namespace vantry::comkit {

int64_t busyHeapBytes();

}  // namespace vantry::comkit
