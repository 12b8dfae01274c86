#include "ComClient.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

namespace vantry::comtest {

VantryModule& VantryModule::get() {
    static VantryModule m = [] {
        VantryModule v;
        v.path = comkit::windowsPath(VANTRY_DLL_PATH);
        v.module = ::LoadLibraryW(v.path.c_str());
        if (!v.module) throw std::runtime_error("Vantry.dll does not load");
        auto entry = [&](const char* name) {
            void* p = reinterpret_cast<void*>(::GetProcAddress(v.module, name));
            if (!p) throw std::runtime_error(std::string("missing export ") + name);
            return p;
        };
        v.registerServer = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(entry("DllRegisterServer"));
        v.unregisterServer = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(entry("DllUnregisterServer"));
        v.canUnloadNow = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(entry("DllCanUnloadNow"));
        v.getClassObject =
            reinterpret_cast<HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**)>(entry("DllGetClassObject"));
        return v;
    }();
    return m;
}

DispatchResult invoke(IDispatch* object, DISPID id, std::vector<VARIANT> args) {
    DispatchResult r;
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    comkit::DispatchException exception;
    r.hr = comkit::invokeReversed(object, id, reversed, r.value.get(), &exception, &r.argErr);
    r.scode = exception.scode;
    r.description = std::move(exception.description);
    r.source = std::move(exception.source);
    return r;
}

DISPID dispidOf(IDispatch* object, const wchar_t* name) {
    DISPID id = DISPID_UNKNOWN;
    EXPECT_EQ(S_OK, comkit::dispidOf(object, name, &id));
    return id;
}

ErrorInfo takeErrorInfo() {
    ErrorInfo info;
    ComPtr<IErrorInfo> error;
    if (::GetErrorInfo(0, error.put()) != S_OK || !error) return info;
    info.present = true;
    UniqueBstr description, source;
    error->GetDescription(description.put());
    error->GetSource(source.put());
    error->GetGUID(&info.guid);
    info.description = text(description.get());
    info.source = text(source.get());
    return info;
}

}  // namespace vantry::comtest
