// The event source Vantry in the Application log, whose messages are in this module.
#pragma once

#include <string>

namespace vantry::com {

constexpr const wchar_t* kEventSourceKey =
    L"SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\Vantry";

// Points the source at `module` (throws AutomationError when the key cannot be written).
void registerEventSource(const std::wstring& module);
// Removes the source when it points at `module` and no other build of it remains registered.
void unregisterEventSource(const std::wstring& module, bool otherRegistered);

}  // namespace vantry::com
