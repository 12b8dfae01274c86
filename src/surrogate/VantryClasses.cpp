/*
 * Turns a class identifier into a loaded DLL and its DllGetClassObject, which factory() then asks
 * for the class object. Each step needs the one before it and throws when it fails, so a
 * constructed VantryClass can be used without further checks.
 */
#include "surrogate/VantryClasses.h"

#include <stdexcept>

namespace vantry::surrogate {
namespace {

std::wstring registeredServer(REFCLSID clsid) {
    // The braced GUID text takes 38 characters and a terminator, so 40 is enough.
    wchar_t guid[40] = {};
    ::StringFromGUID2(clsid, guid, 40);
    const std::wstring key = std::wstring(L"CLSID\\") + guid + L"\\InprocServer32";
    wchar_t path[MAX_PATH * 4] = {};
    // Counted in bytes, with one character held back so that the zeroed buffer always ends the
    // path.
    DWORD size = sizeof(path) - sizeof(wchar_t);
    if (::RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, path,
                       &size) != ERROR_SUCCESS)
        throw std::runtime_error("the class is not registered");
    return path;
}

}  // namespace

VantryClass::VantryClass(REFCLSID clsid) : clsid_(clsid) {
    // Its own dependencies (hostlink.dll beside it) are then looked for in its folder too.
    module_.reset(
        ::LoadLibraryExW(registeredServer(clsid).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    if (!module_) throw std::runtime_error("cannot load the registered Vantry.dll");
    getClassObject_ = reinterpret_cast<GetClassObject>(
        reinterpret_cast<void*>(::GetProcAddress(module_.get(), "DllGetClassObject")));
    if (!getClassObject_) throw std::runtime_error("the registered DLL has no DllGetClassObject");
}

HRESULT VantryClass::factory(win32::ComPtr<IClassFactory>& factory) const {
    return getClassObject_(clsid_, IID_IClassFactory, factory.put_void());
}

}  // namespace vantry::surrogate
