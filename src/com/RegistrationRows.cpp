#include "com/RegistrationRows.h"

#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

#include <stdexcept>

#include "platform/win32/WinHandles.h"

#include "Vantry_h.h"

// Laid out in columns, and kept so by the formatter:
// clang-format off
namespace vantry::com {
namespace {

struct ClassNames {
    const CLSID& clsid;
    const wchar_t* progId;           // version-independent
    const wchar_t* versionedProgId;  // the one CurVer names
};

const ClassNames kClasses[] = {
    {CLSID_DBInterface, L"Vantry.DBInterface", L"Vantry.DBInterface.1"},
    {CLSID_ZelvanInfo, L"Vantry.ZelvanInfo", L"Vantry.ZelvanInfo.1"},
};
// Chosen once, like the identifiers of Vantry.idl; registered clients never see it.
constexpr wchar_t kAppId[] = L"{40FD8913-7CE3-4CC3-A769-1361AE1ADDF9}";
// The type-library marshaler, which RegisterTypeLib names for every dual interface.
constexpr wchar_t kTypeLibraryMarshaler[] = L"{00020424-0000-0000-C000-000000000046}";

std::wstring versionText(WORD major, WORD minor) { return std::to_wstring(major) + L"." + std::to_wstring(minor); }

std::wstring hexText(unsigned value) {
    wchar_t text[16];
    ::wsprintfW(text, L"%x", value);
    return text;
}

bool endsWith(const std::wstring& text, const std::wstring& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

std::wstring guidText(REFGUID guid) {
    wchar_t text[40] = {};
    ::StringFromGUID2(guid, text, 40);
    return text;
}

const wchar_t* appId() { return kAppId; }
const wchar_t* surrogateFileName() { return L"VantryHost.exe"; }

std::vector<RegistrationRow> registrationRows(const InstalledPaths& paths) {
    const RowOwner component = RowOwner::Component, surrogate = RowOwner::Surrogate;
    const std::wstring libId = guidText(LIBID_Vantry);
    std::vector<RegistrationRow> rows;
    for (const ClassNames& c : kClasses) {
        const std::wstring clsid = guidText(c.clsid), key = L"CLSID\\" + clsid;
        const std::wstring progId = c.progId, versioned = c.versionedProgId;
        rows.insert(rows.end(), {
            {component, key, L"", progId},
            {component, key + L"\\InprocServer32", L"", paths.dll},
            {component, key + L"\\InprocServer32", L"ThreadingModel", L"Apartment"},
            {component, key + L"\\ProgID", L"", versioned},
            {component, key + L"\\VersionIndependentProgID", L"", progId},
            {component, key + L"\\TypeLib", L"", libId},
            {component, versioned, L"", progId},
            {component, versioned + L"\\CLSID", L"", clsid},
            {component, progId, L"", progId},
            {component, progId + L"\\CLSID", L"", clsid},
            {component, progId + L"\\CurVer", L"", versioned},
            // A 64-bit process cannot load the DLL; COM then starts the AppID's surrogate.
            {surrogate, key, L"AppID", kAppId},
        });
    }
    // The type-library marshaler, which carries calls between apartments and processes,
    // looks the library up under the neutral locale; RegisterTypeLib writes only 0x409.
    rows.push_back({component, L"TypeLib\\" + libId + L"\\1.0\\0\\win32", L"", paths.dll});
    const std::wstring appIdKey = std::wstring(L"AppID\\") + kAppId;
    rows.push_back({surrogate, appIdKey, L"", L"Vantry"});
    rows.push_back({surrogate, appIdKey, L"DllSurrogate", paths.surrogate});
    return rows;
}

std::vector<RegistrationRow> typeLibraryRows(ITypeLib* library, const std::wstring& dll, const std::wstring& helpDir) {
    TLIBATTR* attr = nullptr;
    if (FAILED(library->GetLibAttr(&attr))) throw std::runtime_error("cannot read the type library");
    const std::wstring libId = guidText(attr->guid), version = versionText(attr->wMajorVerNum, attr->wMinorVerNum);
    const std::wstring key = L"TypeLib\\" + libId + L"\\" + version;
    const std::wstring locale = hexText(attr->lcid), flags = std::to_wstring(attr->wLibFlags);
    library->ReleaseTLibAttr(attr);

    win32::UniqueBstr name;
    library->GetDocumentation(-1, name.put(), nullptr, nullptr, nullptr);
    const RowOwner component = RowOwner::Component;
    std::vector<RegistrationRow> rows = {
        {component, key, L"", name.get() ? name.get() : L""},
        {component, key + L"\\" + locale + L"\\win32", L"", dll},
        {component, key + L"\\FLAGS", L"", flags},
        {component, key + L"\\HELPDIR", L"", helpDir},
    };
    for (UINT i = 0, n = library->GetTypeInfoCount(); i < n; ++i) {
        win32::ComPtr<ITypeInfo> info;
        TYPEATTR* type = nullptr;
        if (FAILED(library->GetTypeInfo(i, info.put())) || FAILED(info->GetTypeAttr(&type))) continue;
        const bool marshaled = type->typekind == TKIND_DISPATCH || (type->wTypeFlags & TYPEFLAG_FOLEAUTOMATION);
        const bool isInterface = type->typekind == TKIND_DISPATCH || type->typekind == TKIND_INTERFACE;
        const std::wstring iid = guidText(type->guid);
        info->ReleaseTypeAttr(type);
        if (!isInterface || !marshaled) continue;
        win32::UniqueBstr interfaceName;
        info->GetDocumentation(MEMBERID_NIL, interfaceName.put(), nullptr, nullptr, nullptr);
        const std::wstring interfaceKey = L"Interface\\" + iid;
        rows.insert(rows.end(), {
            {component, interfaceKey, L"", interfaceName.get() ? interfaceName.get() : L""},
            {component, interfaceKey + L"\\ProxyStubClsid", L"", kTypeLibraryMarshaler},
            {component, interfaceKey + L"\\ProxyStubClsid32", L"", kTypeLibraryMarshaler},
            {component, interfaceKey + L"\\TypeLib", L"", libId},
            {component, interfaceKey + L"\\TypeLib", L"Version", version},
        });
    }
    return rows;
}

std::vector<RegistrationRow> view64Rows(const std::vector<RegistrationRow>& rows,
                                        const std::vector<RegistrationRow>& libraryRows) {
    std::vector<RegistrationRow> view;
    for (const std::vector<RegistrationRow>* source : {&libraryRows, &rows}) {
        for (RegistrationRow row : *source) {
            // A 64-bit process cannot load the DLL: COM goes to the AppID's surrogate.
            if (endsWith(row.key, L"\\InprocServer32")) continue;
            // The library is the same file; a 64-bit process looks it up under win64.
            if (endsWith(row.key, L"\\win32")) row.key.replace(row.key.size() - 5, 5, L"win64");
            row.owner = RowOwner::Surrogate;
            view.push_back(std::move(row));
        }
    }
    return view;
}

}  // namespace vantry::com
// clang-format on
