// DllRegisterServer and DllUnregisterServer: the type library's registration and the rows of
// RegistrationRows (classes, ProgIDs, the type library's neutral locale), in the registry
// view of the process: the 32-bit DLL's in the 32-bit view, the 64-bit DLL's in the 64-bit
// view. Unregistration removes exactly these, and leaves the keys that both builds write
// while the other build is still registered.
#include <windows.h>
#include <oleauto.h>
#include <objbase.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "Vantry_h.h"
#include "automation/AutomationError.h"
#include "com/ComModule.h"
#include "com/ErrorInfo.h"
#include "com/EventSource.h"
#include "com/RegistrationRows.h"
#include "com/TypeLibrary.h"
#include "platform/win32/WinHandles.h"

namespace vantry::com {
namespace {

using win32::ComPtr;
using win32::UniqueHKey;

constexpr WORD kMajor = 1, kMinor = 0;
constexpr LCID kLcid = 0x409;
constexpr SYSKIND kSysKind = sizeof(void*) == 8 ? SYS_WIN64 : SYS_WIN32;

// Where the type library sits under the neutral locale: a key that only one of the rows fills.
std::wstring neutralLocaleKey() { return L"TypeLib\\" + guidText(LIBID_Vantry) + L"\\1.0\\0"; }

std::vector<RegistrationRow> rowsOfThisModule() { return registrationRows(modulePath()); }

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

// Where the 32-bit DLL's rows are for the 64-bit one, and the other way round; 0 on a 32-bit
// Windows, which has one view.
REGSAM otherBuildsView() {
    if (sizeof(void*) == 8) return KEY_WOW64_32KEY;
    BOOL wow64 = FALSE;
    return ::IsWow64Process(::GetCurrentProcess(), &wow64) && wow64 ? KEY_WOW64_64KEY : 0;
}

// Whether the other build of the DLL is registered: its view has the class's server.
bool otherBuildRegistered() {
    const REGSAM view = otherBuildsView();
    if (view == 0) return false;
    const std::wstring server =
        L"Software\\Classes\\CLSID\\" + guidText(CLSID_DBInterface) + L"\\InprocServer32";
    UniqueHKey key;
    return ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, server.c_str(), 0, KEY_READ | view, key.put()) ==
           ERROR_SUCCESS;
}

void writeValue(const std::wstring& path, const wchar_t* name, const std::wstring& value) {
    UniqueHKey key;
    LONG rc = ::RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                                nullptr, key.put(), nullptr);
    if (rc == ERROR_SUCCESS) {
        rc = ::RegSetValueExW(
            key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
            static_cast<DWORD>(value.size() + 1) * static_cast<DWORD>(sizeof(wchar_t)));
    }
    if (rc != ERROR_SUCCESS)
        throw AutomationError(HRESULT_FROM_WIN32(rc),
                              ascii("Cannot write the registration of Vantry"));
}

// Where a key is removed: the classes root as this process sees it, or the other build's view
// of it (HKLM\Software\Classes with the view's flag).
struct ClassesView {
    HKEY root;
    const wchar_t* prefix;  // before a row's key
    REGSAM view;
};
const ClassesView kOwnView{HKEY_CLASSES_ROOT, L"", 0};

// Deletes `path`; a missing key is already gone. A key that holds keys of someone else
// keeps them, and loses only the values that were ours.
LONG removeKey(const std::wstring& path, const std::vector<RegistrationRow>& rows,
               const ClassesView& where = kOwnView) {
    const std::wstring full = where.prefix + path;
    LONG rc = ::RegDeleteKeyExW(where.root, full.c_str(), where.view, 0);
    if (rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
    UniqueHKey key;
    if (::RegOpenKeyExW(where.root, full.c_str(), 0, KEY_SET_VALUE | KEY_QUERY_VALUE | where.view,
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

void removeRows(const std::vector<RegistrationRow>& rows, const std::function<void(LONG)>& note,
                const ClassesView& where = kOwnView) {
    for (const std::wstring& key : rowKeysDeepestFirst(rows)) note(removeKey(key, rows, where));
}

void registerAll() {
    const std::wstring path = modulePath();
    ComPtr<ITypeLib> library = loadModuleTypeLibrary();
    HRESULT hr = ::RegisterTypeLib(library.get(), const_cast<LPOLESTR>(path.c_str()), nullptr);
    if (FAILED(hr)) throw AutomationError(hr, ascii("Cannot register the Vantry type library"));
    for (const RegistrationRow& row : rowsOfThisModule())
        writeValue(row.key, row.name.empty() ? nullptr : row.name.c_str(), row.value);
    registerEventSource(path);
}

// This module's rows that its unregistration removes: all of them, or, while the other build
// is registered, those that only this build writes.
std::vector<RegistrationRow> rowsToRemove(bool otherRegistered) {
    std::vector<RegistrationRow> rows = rowsOfThisModule();
    if (otherRegistered) {
        auto shared = [](const RegistrationRow& row) { return writtenByBothBuilds(row.key); };
        rows.erase(std::remove_if(rows.begin(), rows.end(), shared), rows.end());
    }
    return rows;
}

// RegisterTypeLib's keys: with the last build, UnRegisterTypeLib takes them all; while the
// other build is registered, only this platform's entry goes, and the interfaces, which the
// system registers alike in both views, stay.
void removeTypeLibrary(bool otherRegistered, const std::vector<RegistrationRow>& rows,
                       HRESULT& result, const std::function<void(LONG)>& note) {
    const std::wstring library = L"TypeLib\\" + guidText(LIBID_Vantry);
    if (otherRegistered) {
        note(removeKey(library + L"\\1.0\\409\\" + typeLibraryPlatform(), rows));
    } else if (keyExists(library)) {
        HRESULT hr = ::UnRegisterTypeLib(LIBID_Vantry, kMajor, kMinor, kLcid, kSysKind);
        if (FAILED(hr) && SUCCEEDED(result)) result = hr;
    }
}

// Removes every piece it can, and reports the first failure.
HRESULT unregisterAll() noexcept {
    HRESULT result = S_OK;
    auto note = [&result](LONG rc) {
        if (rc != ERROR_SUCCESS && SUCCEEDED(result)) result = HRESULT_FROM_WIN32(rc);
    };
    try {
        const bool otherRegistered = otherBuildRegistered();
        const std::vector<RegistrationRow> rows = rowsToRemove(otherRegistered);
        removeRows(rows, note);
        // The last build to go takes the keys that both write from the other view too: one key
        // for both views on Windows (already gone), but an installer may have written a copy
        // into each view.
        if (!otherRegistered && otherBuildsView() != 0) {
            std::vector<RegistrationRow> shared;
            std::copy_if(rows.begin(), rows.end(), std::back_inserter(shared),
                         [](const RegistrationRow& row) { return writtenByBothBuilds(row.key); });
            removeRows(shared, note,
                       {HKEY_LOCAL_MACHINE, L"Software\\Classes\\", otherBuildsView()});
        }
        // The neutral locale's key holds only the builds' platform subkeys; before the
        // library's own locale, so that its removal finds the version key empty when it is.
        note(removeKey(neutralLocaleKey(), rows));
        removeTypeLibrary(otherRegistered, rows, result, note);
        unregisterEventSource(modulePath(), otherRegistered);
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
        vantry::com::reportRegistrationFault("DllRegisterServer");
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
