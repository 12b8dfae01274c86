// What a long-running process holds, read from the process itself so that a leak in a loop
// shows as growth between two readings. Each figure is taken in a way that Wine answers too:
// its GetProcessMemoryInfo reports no private bytes and its GetProcessHandleCount no handles.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace vantry::lifetimes {

struct ProcessUsage {
    int64_t privateBytes = 0;  // committed private pages (heaps, stacks, large blocks)
    int64_t heapBytes = 0;     // bytes in busy blocks of every heap of the process
    int64_t handles = 0;       // kernel object handles
    int64_t windows = 0;       // message-only windows (the objects' timer windows)
};

ProcessUsage currentUsage();

// "private 5.10 MiB, heap 812.4 KiB, 41 handles, 1 window"
std::string describe(const ProcessUsage& usage);

}  // namespace vantry::lifetimes
