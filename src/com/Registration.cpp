// DllRegisterServer and DllUnregisterServer: the type library's registration and, for each
// class, its CLSID key (InprocServer32 with the apartment model, ProgID, TypeLib) and its
// ProgID key pointing back. Unregistration removes exactly these.
#include <windows.h>
#include <oleauto.h>
#include <objbase.h>

#include <string>

#include "Vantry_h.h"
#include "automation/AutomationError.h"
#include "com/ComModule.h"
#include "com/ErrorInfo.h"
#include "com/TypeLibrary.h"
#include "platform/win32/WinHandles.h"

namespace vantry::com {
namespace {

using win32::ComPtr;
using win32::UniqueHKey;

struct RegisteredClass {
    const CLSID& clsid;
    const wchar_t* progId;
};

const RegisteredClass kClasses[] = {
    {CLSID_DBInterface, L"Vantry.DBInterface"},
    {CLSID_ZelvanInfo, L"Vantry.ZelvanInfo"},
};

constexpr WORD kMajor = 1, kMinor = 0;
constexpr LCID kLcid = 0x409;
const wchar_t* const kClassSubkeys[] = {L"InprocServer32", L"ProgID", L"TypeLib"};

std::wstring guidText(REFGUID guid) {
    wchar_t text[40] = {};
    ::StringFromGUID2(guid, text, 40);
    return text;
}

std::wstring clsidKey(const RegisteredClass& c) { return L"CLSID\\" + guidText(c.clsid); }

void writeValue(const std::wstring& path, const wchar_t* name, const std::wstring& value) {
    UniqueHKey key;
    LONG rc = ::RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                key.put(), nullptr);
    if (rc == ERROR_SUCCESS) {
        rc = ::RegSetValueExW(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                              static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    }
    if (rc != ERROR_SUCCESS)
        throw AutomationError(HRESULT_FROM_WIN32(rc), ascii("Cannot write the registration of Vantry"));
}

// Deletes `path` (a key without subkeys); a missing key is already gone. A key that holds
// keys of someone else keeps them, and loses only its default value, which was ours.
LONG removeKey(const std::wstring& path) {
    LONG rc = ::RegDeleteKeyW(HKEY_CLASSES_ROOT, path.c_str());
    if (rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
    UniqueHKey key;
    if (::RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_SET_VALUE, key.put()) == ERROR_SUCCESS) {
        ::RegDeleteValueW(key.get(), nullptr);
        DWORD subkeys = 0;
        if (::RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS && subkeys > 0)
            return ERROR_SUCCESS;
    }
    return rc;
}

bool keyExists(const std::wstring& path) {
    UniqueHKey key;
    return ::RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, key.put()) == ERROR_SUCCESS;
}

void registerAll() {
    const std::wstring path = modulePath();
    ComPtr<ITypeLib> library = loadModuleTypeLibrary();
    HRESULT hr = ::RegisterTypeLib(library.get(), const_cast<LPOLESTR>(path.c_str()), nullptr);
    if (FAILED(hr)) throw AutomationError(hr, ascii("Cannot register the Vantry type library"));

    const std::wstring libid = guidText(LIBID_Vantry);
    for (const RegisteredClass& c : kClasses) {
        const std::wstring key = clsidKey(c);
        writeValue(key, nullptr, c.progId);
        writeValue(key + L"\\InprocServer32", nullptr, path);
        writeValue(key + L"\\InprocServer32", L"ThreadingModel", L"Apartment");
        writeValue(key + L"\\ProgID", nullptr, c.progId);
        writeValue(key + L"\\TypeLib", nullptr, libid);
        writeValue(c.progId, nullptr, c.progId);
        writeValue(std::wstring(c.progId) + L"\\CLSID", nullptr, guidText(c.clsid));
    }
}

// Removes every piece it can, and reports the first failure.
HRESULT unregisterAll() noexcept {
    HRESULT result = S_OK;
    auto note = [&result](LONG rc) {
        if (rc != ERROR_SUCCESS && SUCCEEDED(result)) result = HRESULT_FROM_WIN32(rc);
    };
    try {
        for (const RegisteredClass& c : kClasses) {
            const std::wstring key = clsidKey(c);
            for (const wchar_t* subkey : kClassSubkeys) note(removeKey(key + L"\\" + subkey));
            note(removeKey(key));
            note(removeKey(std::wstring(c.progId) + L"\\CLSID"));
            note(removeKey(c.progId));
        }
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
