#include "ObjectMemory.h"

#include <psapi.h>

#include <stdexcept>
#include <vector>

namespace vantry::bench {
namespace {

double residentBytes() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!::K32GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters)) return 0;
    return static_cast<double>(counters.WorkingSetSize);
}

double busyHeapBytes() {
    std::vector<HANDLE> heaps(64);
    DWORD count = ::GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data());
    if (count > heaps.size()) {
        heaps.resize(count);
        count = ::GetProcessHeaps(count, heaps.data());
    }
    double total = 0;
    for (DWORD i = 0; i < count && i < heaps.size(); ++i) {
        if (!::HeapLock(heaps[i])) continue;
        PROCESS_HEAP_ENTRY entry{};
        while (::HeapWalk(heaps[i], &entry)) {
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) total += entry.cbData;
        }
        ::HeapUnlock(heaps[i]);
    }
    return total;
}

}  // namespace

ObjectMemory measureObjectMemory(IClassFactory* factory, REFIID iid, int objects) {
    // One object first, so that what the first one loads for all (the type library, the
    // host library binding, the window class) is not counted.
    IUnknown* first = nullptr;
    if (FAILED(factory->CreateInstance(nullptr, iid, reinterpret_cast<void**>(&first))))
        throw std::runtime_error("CreateInstance failed");
    const double residentBefore = residentBytes(), heapBefore = busyHeapBytes();
    std::vector<IUnknown*> live;
    for (int i = 0; i < objects; ++i) {
        IUnknown* object = nullptr;
        if (FAILED(factory->CreateInstance(nullptr, iid, reinterpret_cast<void**>(&object)))) break;
        live.push_back(object);
    }
    ObjectMemory memory{(residentBytes() - residentBefore) / objects, (busyHeapBytes() - heapBefore) / objects};
    const bool allMade = static_cast<int>(live.size()) == objects;
    for (IUnknown* object : live) object->Release();
    first->Release();
    if (!allMade) throw std::runtime_error("CreateInstance failed");
    return memory;
}

}  // namespace vantry::bench
