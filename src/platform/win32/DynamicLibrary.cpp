#include "platform/DynamicLibrary.h"

#include <windows.h>

namespace vantry {

std::unique_ptr<DynamicLibrary> DynamicLibrary::open(const std::string& name) {
    HMODULE module = ::LoadLibraryA(name.c_str());
    if (!module) return nullptr;
    return std::unique_ptr<DynamicLibrary>(new DynamicLibrary(module));
}

DynamicLibrary::~DynamicLibrary() { ::FreeLibrary(static_cast<HMODULE>(handle_)); }

void* DynamicLibrary::symbol(const char* name) const {
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(handle_), name));
}

const char* hostLibraryName() { return "hostlink.dll"; }

}  // namespace vantry
