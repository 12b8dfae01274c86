/*
 * Builds registry rows as plain data and leaves the registry itself untouched. registrationRows
 * works from a fixed class table and the DLL's path, while typeLibraryRows reads a loaded type
 * library and turns its attributes and interfaces into rows. Both spell GUIDs through guidText, so
 * the same id gives the same key text in either. writtenByBothBuilds judges a key by its text
 * alone, so a change to the key layout here must be carried into its prefixes and suffixes.
 */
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
// The type-library marshaler, which RegisterTypeLib names for every dual interface.
constexpr wchar_t kTypeLibraryMarshaler[] = L"{00020424-0000-0000-C000-000000000046}";

std::wstring versionText(WORD major, WORD minor) { return std::to_wstring(major) + L"." + std::to_wstring(minor); }

// Lower-case hex without a 0x prefix or leading zeros, as a locale subkey is spelled: 0x409
// becomes "409". A 32-bit value needs at most eight digits, which the buffer holds.
std::wstring hexText(unsigned value) {
    wchar_t text[16];
    ::wsprintfW(text, L"%x", value);
    return text;
}

bool startsWith(const std::wstring& text, const std::wstring& start) {
    return text.compare(0, start.size(), start) == 0;
}

bool endsWith(const std::wstring& text, const std::wstring& end) {
    // The size test must come first: the subtraction is unsigned and would wrap for a text shorter
    // than the ending.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

const wchar_t* platformOf(SYSKIND kind) { return kind == SYS_WIN64 ? L"win64" : L"win32"; }

}  // namespace

std::wstring guidText(REFGUID guid) {
    // The braced form takes 38 characters and a terminator, so 40 is enough.
    wchar_t text[40] = {};
    ::StringFromGUID2(guid, text, 40);
    return text;
}

const wchar_t* typeLibraryPlatform() { return sizeof(void*) == 8 ? L"win64" : L"win32"; }

std::vector<RegistrationRow> registrationRows(const std::wstring& dll) {
    const std::wstring libId = guidText(LIBID_Vantry);
    std::vector<RegistrationRow> rows;
    for (const ClassNames& c : kClasses) {
        const std::wstring clsid = guidText(c.clsid), key = L"CLSID\\" + clsid;
        const std::wstring progId = c.progId, versioned = c.versionedProgId;
        // InprocServer32 appears twice because a row carries one value: the key's default is the
        // DLL path, and ThreadingModel is a named value beside it.
        rows.insert(rows.end(), {
            {key, L"", progId},
            {key + L"\\InprocServer32", L"", dll},
            {key + L"\\InprocServer32", L"ThreadingModel", L"Apartment"},
            {key + L"\\ProgID", L"", versioned},
            {key + L"\\VersionIndependentProgID", L"", progId},
            {key + L"\\TypeLib", L"", libId},
            {versioned, L"", progId},
            {versioned + L"\\CLSID", L"", clsid},
            {progId, L"", progId},
            {progId + L"\\CLSID", L"", clsid},
            {progId + L"\\CurVer", L"", versioned},
        });
    }
    // The type-library marshaler, which carries calls between apartments and processes,
    // looks the library up under the neutral locale; RegisterTypeLib writes only 0x409.
    rows.push_back({L"TypeLib\\" + libId + L"\\1.0\\0\\" + typeLibraryPlatform(), L"", dll});
    return rows;
}

bool writtenByBothBuilds(const std::wstring& key) {
    // The prefixes match only at the start, so "CLSID\{...}" is one build's own, while
    // "Vantry.DBInterface\CLSID" counts as shared. A key ending in "\win64", such as the neutral
    // locale's entry, belongs to one build.
    return !startsWith(key, L"CLSID\\") && !startsWith(key, L"Interface\\") &&
           !endsWith(key, L"\\win32") && !endsWith(key, L"\\win64");
}

std::vector<RegistrationRow> typeLibraryRows(ITypeLib* library, const std::wstring& dll, const std::wstring& helpDir) {
    TLIBATTR* attr = nullptr;
    if (FAILED(library->GetLibAttr(&attr))) throw std::runtime_error("cannot read the type library");
    const std::wstring libId = guidText(attr->guid), version = versionText(attr->wMajorVerNum, attr->wMinorVerNum);
    const std::wstring key = L"TypeLib\\" + libId + L"\\" + version;
    const std::wstring locale = hexText(attr->lcid), flags = std::to_wstring(attr->wLibFlags);
    // Taken from the library's own attributes rather than from this process's pointer size, so a
    // 64-bit process can produce the "win32" row of a 32-bit library.
    const std::wstring platform = platformOf(attr->syskind);
    // The attribute block belongs to the library; what the rows need was copied into strings
    // above, and attr must not be read after this.
    library->ReleaseTLibAttr(attr);

    win32::UniqueBstr name;
    // Index -1 asks for the documentation of the library itself. Without a name the row is still
    // written, with an empty value.
    library->GetDocumentation(-1, name.put(), nullptr, nullptr, nullptr);
    std::vector<RegistrationRow> rows = {
        {key, L"", name.get() ? name.get() : L""},
        {key + L"\\" + locale + L"\\" + platform, L"", dll},
        {key + L"\\FLAGS", L"", flags},
        {key + L"\\HELPDIR", L"", helpDir},
    };
    for (UINT i = 0, n = library->GetTypeInfoCount(); i < n; ++i) {
        win32::ComPtr<ITypeInfo> info;
        TYPEATTR* type = nullptr;
        // A type that cannot be read is skipped, and the others still get their rows.
        if (FAILED(library->GetTypeInfo(i, info.put())) || FAILED(info->GetTypeAttr(&type))) continue;
        // A dual interface is listed as TKIND_DISPATCH and passes at once; a plain interface
        // passes only with the oleautomation flag. Classes and enumerations fall out at
        // isInterface.
        const bool marshaled = type->typekind == TKIND_DISPATCH || (type->wTypeFlags & TYPEFLAG_FOLEAUTOMATION);
        const bool isInterface = type->typekind == TKIND_DISPATCH || type->typekind == TKIND_INTERFACE;
        const std::wstring iid = guidText(type->guid);
        info->ReleaseTypeAttr(type);
        if (!isInterface || !marshaled) continue;
        win32::UniqueBstr interfaceName;
        info->GetDocumentation(MEMBERID_NIL, interfaceName.put(), nullptr, nullptr, nullptr);
        const std::wstring interfaceKey = L"Interface\\" + iid;
        rows.insert(rows.end(), {
            {interfaceKey, L"", interfaceName.get() ? interfaceName.get() : L""},
            {interfaceKey + L"\\ProxyStubClsid", L"", kTypeLibraryMarshaler},
            {interfaceKey + L"\\ProxyStubClsid32", L"", kTypeLibraryMarshaler},
            {interfaceKey + L"\\TypeLib", L"", libId},
            {interfaceKey + L"\\TypeLib", L"Version", version},
        });
    }
    return rows;
}

}  // namespace vantry::com
// clang-format on
