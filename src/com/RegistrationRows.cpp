#include "com/RegistrationRows.h"

#include <windows.h>
#include <objbase.h>

#include "Vantry_h.h"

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

}  // namespace vantry::com
