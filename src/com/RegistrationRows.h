// The registry rows that make Vantry's classes creatable, in one table: DllRegisterServer
// writes them, DllUnregisterServer removes them, and the installer package is built from
// them, so the two ways of installing can never drift apart. The type library's own keys
// are RegisterTypeLib's and not listed here.
#pragma once

#include <guiddef.h>
#include <oaidl.h>

#include <string>
#include <vector>

namespace vantry::com {

// What a row is installed with: the component itself, or the surrogate that lets 64-bit
// processes use it from a 32-bit process of its own.
enum class RowOwner { Component, Surrogate };

// One value under HKEY_CLASSES_ROOT. An empty `name` is the key's default value.
struct RegistrationRow {
    RowOwner owner;
    std::wstring key;
    std::wstring name;
    std::wstring value;
};

// Where the installed files are, as the rows name them: full paths for DllRegisterServer,
// file references for the installer package.
struct InstalledPaths {
    std::wstring dll;
    std::wstring surrogate;
};

// The classes, their ProgIDs, the neutral-locale entry of the type library, and the AppID
// that names the surrogate; parents come before their subkeys.
std::vector<RegistrationRow> registrationRows(const InstalledPaths& paths);

// The rows that RegisterTypeLib writes for `library` (its version key, its locale's win32
// entry, FLAGS and HELPDIR, and the Interface keys of the interfaces that the type-library
// marshaler serves), with `dll` and `helpDir` as their paths: the installer package writes
// them itself, and the 64-bit view has them from here.
std::vector<RegistrationRow> typeLibraryRows(ITypeLib* library, const std::wstring& dll,
                                             const std::wstring& helpDir);

// What a 64-bit process needs in the 64-bit registry view of a 64-bit Windows to use the
// classes through the surrogate: the ProgIDs, the classes with their AppID and no in-process
// server, the AppID, the interfaces with the type-library marshaler, and the type library
// under win64. Made from `rows` (registrationRows) and `libraryRows` (typeLibraryRows); all
// belong to the surrogate.
std::vector<RegistrationRow> view64Rows(const std::vector<RegistrationRow>& rows,
                                        const std::vector<RegistrationRow>& libraryRows);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", as the registry names classes and libraries.
std::wstring guidText(REFGUID guid);

// The AppID both classes share, in registry form ("{...}").
const wchar_t* appId();

// The surrogate's file name; registration expects it beside Vantry.dll.
const wchar_t* surrogateFileName();

}  // namespace vantry::com
