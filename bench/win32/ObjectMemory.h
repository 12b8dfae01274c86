// The memory one DBInterface object holds, as the process sees it: resident pages and busy
// heap bytes, each the growth over a number of live objects, divided by that number.
#pragma once

#include <windows.h>
#include <objbase.h>

namespace vantry::bench {

struct ObjectMemory {
    double residentBytes = 0;  // working set
    double heapBytes = 0;      // busy blocks of the process's heaps
};

ObjectMemory measureObjectMemory(IClassFactory* factory, REFIID iid, int objects = 16);
// The same for DBInterface objects that each have one full page: 1200 tags registered on the
// simulated host and read once. What the host library keeps for them counts too.
ObjectMemory measureFullPageMemory(IClassFactory* factory, int objects = 8);

}  // namespace vantry::bench
