#include "platform/DynamicLibrary.h"

#include <windows.h>

namespace vantry {
namespace {

// The folder of the module that holds this code (Vantry.dll, or the program it is linked
// into), with its trailing separator; empty when it cannot be told.
std::wstring ownFolder() {
    HMODULE self = nullptr;
    if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                              reinterpret_cast<LPCWSTR>(&ownFolder), &self))
        return std::wstring();
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = ::GetModuleFileNameW(self, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return std::wstring();
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);  // cut off: try again with room for a long path
    }
    return path.substr(0, path.find_last_of(L"\\/") + 1);
}

bool isBareName(const std::string& name) { return name.find_first_of("\\/:") == std::string::npos; }

}  // namespace

// A bare name is looked for beside this module first, so that the host library installed
// with Vantry.dll is the one used whatever process loads it; then in the standard search
// order (the program's folder, the system folders, the current folder, PATH).
std::unique_ptr<DynamicLibrary> DynamicLibrary::open(const std::string& name) {
    HMODULE module = nullptr;
    if (isBareName(name)) {
        const std::wstring folder = ownFolder();
        if (!folder.empty()) {
            const std::wstring besideUs = folder + std::wstring(name.begin(), name.end());
            // Its own dependencies are then looked for in its folder too.
            module = ::LoadLibraryExW(besideUs.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        }
    }
    if (!module) module = ::LoadLibraryA(name.c_str());
    if (!module) return nullptr;
    return std::unique_ptr<DynamicLibrary>(new DynamicLibrary(module));
}

DynamicLibrary::~DynamicLibrary() { ::FreeLibrary(static_cast<HMODULE>(handle_)); }

void* DynamicLibrary::symbol(const char* name) const {
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(handle_), name));
}

const char* hostLibraryName() { return "hostlink.dll"; }

}  // namespace vantry
