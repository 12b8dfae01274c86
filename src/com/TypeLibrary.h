// The type library embedded in this DLL and the type infos that dispatch goes through,
// each loaded once per process.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <map>
#include <string>
#include <vector>

#include "platform/win32/WinHandles.h"

namespace vantry::com {

struct InterfaceTypes {
    win32::ComPtr<ITypeInfo> dispatch;  // the dispatch half of the dual interface: GetTypeInfo
    win32::ComPtr<ITypeInfo> vtable;    // the interface half: Invoke and GetIDsOfNames
    // For each member, the positions of its by-reference short parameters.
    std::map<MEMBERID, std::vector<UINT>> byRefShorts;
};

// A FUNCDESC handed back to its type info when the scope ends; throws AutomationError when
// the description cannot be read.
class FuncDesc {
public:
    FuncDesc(ITypeInfo* info, UINT index);
    ~FuncDesc();
    FuncDesc(const FuncDesc&) = delete;
    FuncDesc& operator=(const FuncDesc&) = delete;
    const FUNCDESC* operator->() const { return desc_; }

private:
    ITypeInfo* info_;
    FUNCDESC* desc_ = nullptr;
};

UINT functionCount(ITypeInfo* info);                    // the functions `info` describes
std::wstring memberName(ITypeInfo* info, MEMBERID id);  // the name the library gives `id`

// Loads the library from this module (resource 1); throws AutomationError on failure.
win32::ComPtr<ITypeLib> loadModuleTypeLibrary();

// The cached types of one of the library's dual interfaces. A failed load is not cached:
// the next call tries again.
const InterfaceTypes& interfaceTypes(REFIID iid);

}  // namespace vantry::com
