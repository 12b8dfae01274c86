// The registry rows that make Vantry's classes creatable, in one table: DllRegisterServer
// writes them, DllUnregisterServer removes them, and the installer package is built from
// them, so the two ways of installing can never drift apart. The type library's own keys
// are RegisterTypeLib's and not listed here. The 32-bit and the 64-bit DLL each write their
// own registry view's rows from this table.
#pragma once

#include <guiddef.h>
#include <oaidl.h>

#include <string>
#include <vector>

namespace vantry::com {

// One value under HKEY_CLASSES_ROOT. An empty `name` is the key's default value.
struct RegistrationRow {
    std::wstring key;
    std::wstring name;
    std::wstring value;
};

// The platform subkey of a type library's locale entry that this build registers: "win32"
// for the 32-bit DLL, "win64" for the 64-bit one.
const wchar_t* typeLibraryPlatform();

// The classes with this build's in-process server `dll`, their ProgIDs, and the neutral-
// locale entry of the type library; parents come before their subkeys.
std::vector<RegistrationRow> registrationRows(const std::wstring& dll);

// The rows that RegisterTypeLib writes for `library` (its version key, its locale's entry
// under the library's own platform, FLAGS and HELPDIR, and the Interface keys of the
// interfaces that the type-library marshaler serves), with `dll` and `helpDir` as their
// paths: the installer package writes them itself.
std::vector<RegistrationRow> typeLibraryRows(ITypeLib* library, const std::wstring& dll,
                                             const std::wstring& helpDir);

// Whether both builds write `key`, which a 64-bit Windows keeps once for both registry
// views: the ProgIDs and the type library's own keys, everything but the classes and the
// interfaces (each view has its own) and the library's entry of one platform. The DLL that
// is unregistered while the other build is still registered leaves these.
bool writtenByBothBuilds(const std::wstring& key);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", as the registry names classes and libraries.
std::wstring guidText(REFGUID guid);

}  // namespace vantry::com
