// The errors a host call raises for what the library did to its buffers or lacks, worded in one
// place for every binding that raises them.
#pragma once

#include <string>

#include "automation/AutomationError.h"
#include "hostlink/BufferGuard.h"

namespace vantry {

// The library wrote past a buffer of the call `entry`.
inline AutomationError overrunError(const char* entry) {
    return AutomationError(hresult::BufferOverrun,
                           ascii(std::string("hostlink wrote past a buffer in ") + entry));
}

// The library wrote over the records of a framed call `entry`, before its first buffer.
inline AutomationError recordsOverrunError(const char* entry) {
    return AutomationError(
        hresult::BufferOverrun,
        ascii(std::string("hostlink wrote over the call's records in ") + entry));
}

// The library has no export `entry`.
inline AutomationError missingEntryError(const char* entry) {
    return AutomationError(
        hresult::EntryPointNotFound,
        ascii(std::string("Can't find DLL entry point ") + entry + " in hostlink"));
}

// A value that no overrun writes by chance: drawn afresh, so that what a host sends cannot be
// made to match it, and with the top bit of every byte set, so that neither NULs nor ASCII text
// ever fit into any part of it.
GuardValue freshGuardValue();

}  // namespace vantry
