#include "ProcessMeter.h"

#include <algorithm>
#include <cstdio>

#include "HeapBytes.h"

namespace vantry::lifetimes {
namespace {

int64_t committedPrivateBytes() {
    int64_t total = 0;
    MEMORY_BASIC_INFORMATION region{};
    const char* address = nullptr;
    while (::VirtualQuery(address, &region, sizeof(region)) == sizeof(region)) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) total += static_cast<int64_t>(region.RegionSize);
        const char* next = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
        if (next <= address) break;  // wrapped at the top of the address space
        address = next;
    }
    return total;
}

// Handle values are multiples of four handed out lowest first; a long run of values that are
// not handles means the table has ended.
int64_t probedHandleCount() {
    constexpr int kRunPastTheEnd = 4096;
    int64_t count = 0;
    int misses = 0;
    for (ULONG_PTR value = 4; misses < kRunPastTheEnd; value += 4) {
        DWORD flags = 0;
        if (::GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) {
            ++count;
            misses = 0;
        } else {
            ++misses;
        }
    }
    return count;
}

int64_t handleCount() {
    DWORD handles = 0;
    if (::GetProcessHandleCount(::GetCurrentProcess(), &handles) && handles > 0) return handles;
    return probedHandleCount();
}

// One walk of the message-only windows of all processes, counting this process's. A walk
// ends early when the window it stands on is destroyed meanwhile, as other processes' windows
// are all the time: it can only miss windows, never count one twice.
int64_t messageWindowWalk() {
    int64_t count = 0;
    HWND window = nullptr;
    while ((window = ::FindWindowExW(HWND_MESSAGE, window, nullptr, nullptr)) != nullptr) {
        DWORD process = 0;
        ::GetWindowThreadProcessId(window, &process);
        if (process == ::GetCurrentProcessId()) ++count;
    }
    return count;
}

// So the most that several walks find is the count.
int64_t messageWindowCount() {
    int64_t most = 0;
    for (int walk = 0; walk < 5; ++walk) most = std::max(most, messageWindowWalk());
    return most;
}

}  // namespace

ProcessUsage currentUsage() {
    ProcessUsage usage;
    usage.privateBytes = committedPrivateBytes();
    usage.heapBytes = comkit::busyHeapBytes();
    usage.handles = handleCount();
    usage.windows = messageWindowCount();
    return usage;
}

std::string describe(const ProcessUsage& usage) {
    char line[160];
    std::snprintf(line, sizeof(line), "private %.2f MiB, heap %.1f KiB, %lld handles, %lld windows",
                  static_cast<double>(usage.privateBytes) / 1048576.0, static_cast<double>(usage.heapBytes) / 1024.0,
                  static_cast<long long>(usage.handles), static_cast<long long>(usage.windows));
    return line;
}

}  // namespace vantry::lifetimes
