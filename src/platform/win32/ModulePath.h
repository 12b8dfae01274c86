// Where a module's file lies: the loader's answer, however long the path.
#pragma once

#include <windows.h>

#include <string>

namespace vantry::win32 {

// The file of `module` (null: the program's), or empty when it cannot be told.
inline std::wstring modulePath(HMODULE module) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return std::wstring();
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);  // cut off: try again with room for a long path
    }
}

// The folder of `path` with its closing backslash (empty for a bare name).
inline std::wstring folderOf(const std::wstring& path) {
    return path.substr(0, path.find_last_of(L"\\/") + 1);
}

}  // namespace vantry::win32
