// The state of the DLL as a COM server: its instance, its path, and the counts that decide
// whether it may be unloaded.
#pragma once

#include <windows.h>

#include <string>

namespace vantry::com {

HINSTANCE moduleInstance();
void setModuleInstance(HINSTANCE instance);

// The full path of this DLL, as registration writes it and LoadTypeLib reads it.
std::wstring modulePath();

// Live objects (automation objects and factory references) and server locks.
void moduleAddRef();
void moduleRelease();
bool moduleInUse();

}  // namespace vantry::com
