// DllRegisterServer and DllUnregisterServer: the type library's registration and the rows of
// RegistrationRows (classes, ProgIDs, the type library's neutral locale, the surrogate's
// AppID), and on a 64-bit Windows the 64-bit view's rows that 64-bit processes need.
// Unregistration removes exactly these.
#include <windows.h>
#include <oleauto.h>
#include <objbase.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Vantry_h.h"
#include "automation/AutomationError.h"
#include "com/ComModule.h"
#include "com/ErrorInfo.h"
#include "com/RegistrationRows.h"
#include "com/TypeLibrary.h"
#include "platform/win32/WinHandles.h"

namespace vantry::com {
namespace {

using win32::ComPtr;
using win32::UniqueHKey;

constexpr WORD kMajor = 1, kMinor = 0;
constexpr LCID kLcid = 0x409;

// Where the type library sits under the neutral locale: a key that only one of the rows fills.
std::wstring neutralLocaleKey() { return L"TypeLib\\" + guidText(LIBID_Vantry) + L"\\1.0\\0"; }

// The rows with this DLL's path, and the surrogate's beside it.
std::vector<RegistrationRow> rowsOfThisModule() {
    const std::wstring dll = modulePath();
    const std::wstring folder = dll.substr(0, dll.find_last_of(L"\\/") + 1);
    return registrationRows({dll, folder + surrogateFileName()});
}

// The keys that the rows fill, each once, subkeys before their parents.
std::vector<std::wstring> rowKeysDeepestFirst(const std::vector<RegistrationRow>& rows) {
    std::vector<std::wstring> keys;
    for (const RegistrationRow& row : rows) {
        if (std::find(keys.begin(), keys.end(), row.key) == keys.end()) keys.push_back(row.key);
    }
    auto depth = [](const std::wstring& key) { return std::count(key.begin(), key.end(), L'\\'); };
    std::stable_sort(keys.begin(), keys.end(), [&](const std::wstring& a, const std::wstring& b) {
        return depth(a) > depth(b);
    });
    return keys;
}

// Where rows go: the classes root as this process sees it, or the 64-bit view's, which a
// 32-bit process reaches by its flag.
struct ClassesView {
    HKEY root;
    const wchar_t* prefix;  // before a row's key
    REGSAM view;
};
const ClassesView kOwnView{HKEY_CLASSES_ROOT, L"", 0};
const ClassesView k64BitView{HKEY_LOCAL_MACHINE, L"Software\\Classes\\", KEY_WOW64_64KEY};

// Whether this 32-bit process runs on a 64-bit Windows, which has the other view.
bool onWow64() {
    BOOL wow64 = FALSE;
    return ::IsWow64Process(::GetCurrentProcess(), &wow64) && wow64;
}

// The 64-bit view's rows for this module: made from its rows and its type library's.
std::vector<RegistrationRow> view64RowsOfThisModule() {
    const std::wstring dll = modulePath();
    ComPtr<ITypeLib> library = loadModuleTypeLibrary();
    const std::wstring folder = dll.substr(0, dll.find_last_of(L"\\/") + 1);
    // RegisterTypeLib's HELPDIR: the folder without its separator.
    const std::wstring helpDir = folder.size() > 1 ? folder.substr(0, folder.size() - 1) : folder;
    return view64Rows(rowsOfThisModule(), typeLibraryRows(library.get(), dll, helpDir));
}

void writeValue(const ClassesView& view, const std::wstring& path, const wchar_t* name,
                const std::wstring& value) {
    UniqueHKey key;
    LONG rc = ::RegCreateKeyExW(view.root, (view.prefix + path).c_str(), 0, nullptr, 0,
                                KEY_SET_VALUE | view.view, nullptr, key.put(), nullptr);
    if (rc == ERROR_SUCCESS) {
        rc = ::RegSetValueExW(key.get(), name, 0, REG_SZ,
                              reinterpret_cast<const BYTE*>(value.c_str()),
                              static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    }
    if (rc != ERROR_SUCCESS)
        throw AutomationError(HRESULT_FROM_WIN32(rc),
                              ascii("Cannot write the registration of Vantry"));
}

// Deletes `path`; a missing key is already gone. A key that holds keys of someone else
// keeps them, and loses only the values that were ours.
LONG removeKey(const ClassesView& view, const std::wstring& path,
               const std::vector<RegistrationRow>& rows) {
    const std::wstring full = view.prefix + path;
    LONG rc = ::RegDeleteKeyExW(view.root, full.c_str(), view.view, 0);
    if (rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
    UniqueHKey key;
    if (::RegOpenKeyExW(view.root, full.c_str(), 0, KEY_SET_VALUE | KEY_QUERY_VALUE | view.view,
                        key.put()) == ERROR_SUCCESS) {
        for (const RegistrationRow& row : rows) {
            if (row.key == path)
                ::RegDeleteValueW(key.get(), row.name.empty() ? nullptr : row.name.c_str());
        }
        DWORD subkeys = 0;
        if (::RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
            subkeys > 0)
            return ERROR_SUCCESS;
    }
    return rc;
}

bool keyExists(const std::wstring& path) {
    UniqueHKey key;
    return ::RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, key.put()) ==
           ERROR_SUCCESS;
}

void removeRows(const ClassesView& view, const std::vector<RegistrationRow>& rows,
                const std::function<void(LONG)>& note) {
    for (const std::wstring& key : rowKeysDeepestFirst(rows)) note(removeKey(view, key, rows));
}

void registerAll() {
    const std::wstring path = modulePath();
    ComPtr<ITypeLib> library = loadModuleTypeLibrary();
    HRESULT hr = ::RegisterTypeLib(library.get(), const_cast<LPOLESTR>(path.c_str()), nullptr);
    if (FAILED(hr)) throw AutomationError(hr, ascii("Cannot register the Vantry type library"));
    for (const RegistrationRow& row : rowsOfThisModule())
        writeValue(kOwnView, row.key, row.name.empty() ? nullptr : row.name.c_str(), row.value);
    if (onWow64()) {
        for (const RegistrationRow& row : view64RowsOfThisModule())
            writeValue(k64BitView, row.key, row.name.empty() ? nullptr : row.name.c_str(),
                       row.value);
    }
}

// Removes every piece it can, and reports the first failure.
HRESULT unregisterAll() noexcept {
    HRESULT result = S_OK;
    auto note = [&result](LONG rc) {
        if (rc != ERROR_SUCCESS && SUCCEEDED(result)) result = HRESULT_FROM_WIN32(rc);
    };
    try {
        if (onWow64()) {
            const std::vector<RegistrationRow> rows64 = view64RowsOfThisModule();
            removeRows(k64BitView, rows64, note);
            // The version key's locales, then the library's own key, which no row names.
            for (const wchar_t* leftover : {L"\\1.0\\0", L"\\1.0\\409", L"\\1.0", L""})
                note(removeKey(k64BitView, L"TypeLib\\" + guidText(LIBID_Vantry) + leftover,
                               rows64));
        }
        const std::vector<RegistrationRow> rows = rowsOfThisModule();
        removeRows(kOwnView, rows, note);
        // The neutral locale's key holds only the row's subkey; before the library's own
        // locale, so that its removal finds the version key empty.
        note(removeKey(kOwnView, neutralLocaleKey(), rows));
        if (keyExists(L"TypeLib\\" + guidText(LIBID_Vantry))) {
            HRESULT hr = ::UnRegisterTypeLib(LIBID_Vantry, kMajor, kMinor, kLcid, SYS_WIN32);
            if (FAILED(hr) && SUCCEEDED(result)) result = hr;
        }
    } catch (...) {
        if (SUCCEEDED(result)) result = E_OUTOFMEMORY;  // only string building can throw here
    }
    return result;
}

}  // namespace
}  // namespace vantry::com

STDAPI DllRegisterServer() {
    try {
        vantry::com::registerAll();
        return S_OK;
    } catch (...) {
        HRESULT hr = vantry::com::failWithErrorInfo(L"Vantry", IID_NULL);
        vantry::com::unregisterAll();  // leave nothing half registered
        return hr;
    }
}

STDAPI DllUnregisterServer() {
    try {
        return vantry::com::unregisterAll();
    } catch (...) {
        return vantry::com::failWithErrorInfo(L"Vantry", IID_NULL);
    }
}
