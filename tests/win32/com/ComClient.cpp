#include "ComClient.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "TestPaths.h"

namespace vantry::comtest {

VantryModule& VantryModule::get() {
    static VantryModule m = [] {
        VantryModule v;
        v.path = windowsPath(VANTRY_DLL_PATH);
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
    DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), nullptr,
                      static_cast<UINT>(reversed.size()), 0};
    EXCEPINFO exception{};
    r.hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD | DISPATCH_PROPERTYGET,
                          &params, r.value.get(), &exception, &r.argErr);
    if (exception.pfnDeferredFillIn) exception.pfnDeferredFillIn(&exception);
    r.scode = exception.scode;
    r.description = text(exception.bstrDescription);
    r.source = text(exception.bstrSource);
    ::SysFreeString(exception.bstrDescription);
    ::SysFreeString(exception.bstrSource);
    ::SysFreeString(exception.bstrHelpFile);
    return r;
}

DISPID dispidOf(IDispatch* object, const wchar_t* name) {
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    EXPECT_EQ(S_OK, object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id));
    return id;
}

VARIANT shortArg(short value) {
    VARIANT v;
    ::VariantInit(&v);
    V_VT(&v) = VT_I2;
    V_I2(&v) = value;
    return v;
}

VARIANT stringArg(BSTR value) {
    VARIANT v;
    ::VariantInit(&v);
    V_VT(&v) = VT_BSTR;
    V_BSTR(&v) = value;
    return v;
}

VARIANT refVariantArg(VARIANT* variable) {
    VARIANT v;
    ::VariantInit(&v);
    V_VT(&v) = VT_BYREF | VT_VARIANT;
    V_VARIANTREF(&v) = variable;
    return v;
}

VARIANT nullArg() {
    VARIANT v;
    ::VariantInit(&v);
    V_VT(&v) = VT_NULL;
    return v;
}

UniqueBstr bstr(const std::wstring& value) {
    return UniqueBstr(::SysAllocStringLen(value.data(), static_cast<UINT>(value.size())));
}

std::wstring text(BSTR value) { return value ? std::wstring(value, ::SysStringLen(value)) : L""; }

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
