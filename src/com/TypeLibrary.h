// The type library embedded in this DLL and the type infos that dispatch goes through,
// each loaded once per process.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <map>
#include <vector>

#include "platform/win32/WinHandles.h"

namespace vantry::com {

struct InterfaceTypes {
    win32::ComPtr<ITypeInfo> dispatch;  // the dispatch half of the dual interface: GetTypeInfo
    win32::ComPtr<ITypeInfo> vtable;    // the interface half: Invoke and GetIDsOfNames
    // For each member, the positions of its by-reference short parameters.
    std::map<MEMBERID, std::vector<UINT>> byRefShorts;
};

// Loads the library from this module (resource 1); throws AutomationError on failure.
win32::ComPtr<ITypeLib> loadModuleTypeLibrary();

// The cached types of one of the library's dual interfaces. A failed load is not cached:
// the next call tries again.
const InterfaceTypes& interfaceTypes(REFIID iid);

}  // namespace vantry::com
