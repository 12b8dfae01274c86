// Build-tree paths handed in by CMake, as the Windows side of Wine names them.
#pragma once

#include <string>

namespace vantry::comtest {

// "/work/x/y" -> "Z:\work\x\y" (Wine maps Z: to the Unix root); other paths stay.
inline std::wstring windowsPath(const char* unixPath) {
    std::wstring path(unixPath, unixPath + std::char_traits<char>::length(unixPath));
    for (wchar_t& c : path) {
        if (c == L'/') c = L'\\';
    }
    if (!path.empty() && path[0] == L'\\') path = L"Z:" + path;
    return path;
}

}  // namespace vantry::comtest
