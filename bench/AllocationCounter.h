// Heap allocations of this process, counted by the replaced global operator new.
#pragma once

#include <cstddef>

namespace vantry::bench {

struct AllocationCount {
    size_t allocations = 0;
    size_t bytes = 0;
};

AllocationCount allocationsSoFar();

}  // namespace vantry::bench
