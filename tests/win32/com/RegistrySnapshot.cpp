/*
 * Flattens a registry tree into a sorted set of text lines, so that two states can be compared
 * with a plain set difference. addKey walks the tree depth first, adding a line for a key's path
 * and, through addValues, lines for its values; linesAdded then gives what is in the later
 * snapshot only. A changed value shows up as added too, because its data is part of the line.
 */
#include "RegistrySnapshot.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "platform/win32/WinHandles.h"

namespace vantry::comtest {
namespace {

// The registry gives sizes in bytes and may count closing zeros, which are cut so that equal
// strings compare equal. Other types become hex: a type 4 value with bytes 01 00 00 00 reads "type
// 4:01000000".
std::wstring dataText(DWORD type, const std::vector<BYTE>& data, DWORD size) {
    if (type == REG_SZ) {
        std::wstring text(reinterpret_cast<const wchar_t*>(data.data()), size / sizeof(wchar_t));
        while (!text.empty() && text.back() == L'\0') text.pop_back();
        return text;
    }
    static const wchar_t digits[] = L"0123456789abcdef";
    std::wstring text = L"type " + std::to_wstring(type) + L":";
    for (DWORD i = 0; i < size; ++i) {
        text += digits[data[i] >> 4];
        text += digits[data[i] & 15];
    }
    return text;
}

void addValues(HKEY key, const std::wstring& path, std::set<std::wstring>& lines) {
    std::vector<wchar_t> name(16384);
    std::vector<BYTE> data(1 << 16);
    for (DWORD index = 0;; ++index) {
        // RegEnumValueW overwrites both sizes with the lengths it found, so they are set back to
        // the full buffer sizes for the next value.
        DWORD nameLength = static_cast<DWORD>(name.size()), size = static_cast<DWORD>(data.size()), type = 0;
        LONG rc = ::RegEnumValueW(key, index, name.data(), &nameLength, nullptr, &type, data.data(), &size);
        if (rc != ERROR_SUCCESS) break;
        const std::wstring valueName = nameLength ? std::wstring(name.data(), nameLength) : L"@";
        lines.insert(path + L" [" + valueName + L"] = " + dataText(type, data, size));
    }
}

void addKey(HKEY parent, const std::wstring& subKey, const std::wstring& path, std::set<std::wstring>& lines) {
    win32::UniqueHKey key;
    // A key that cannot be opened is left out together with everything below it.
    if (::RegOpenKeyExW(parent, subKey.c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS) return;
    if (!path.empty()) lines.insert(path);
    addValues(key.get(), path, lines);
    std::vector<std::wstring> children;
    wchar_t child[256];
    for (DWORD index = 0;; ++index) {
        DWORD length = 256;
        if (::RegEnumKeyExW(key.get(), index, child, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        children.emplace_back(child, length);
    }
    for (const std::wstring& name : children)
        addKey(key.get(), name, path.empty() ? name : path + L"\\" + name, lines);
}

}  // namespace

std::set<std::wstring> registrySnapshot(HKEY root) {
    std::set<std::wstring> lines;
    addKey(root, L"", L"", lines);
    return lines;
}

std::set<std::wstring> linesAdded(const std::set<std::wstring>& before, const std::set<std::wstring>& after) {
    std::set<std::wstring> added;
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                        std::inserter(added, added.end()));
    return added;
}

}  // namespace vantry::comtest
