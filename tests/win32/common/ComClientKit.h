// What every C++ client of Vantry.dll in the win32 tree does the same way: the build's Unix
// paths as Wine names them, BSTR text, argument VARIANTs, calls through IDispatch and the
// apartment around them. Free of any test framework, so the benchmark uses it too.
#pragma once

#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

#include <string>
#include <vector>

#include "platform/win32/WinHandles.h"

namespace vantry::comkit {

// "/srv/x/y" -> "Z:\srv\x\y" (Wine maps Z: to the Unix root); other paths stay.
inline std::wstring windowsPath(const char* unixPath) {
    std::wstring path(unixPath, unixPath + std::char_traits<char>::length(unixPath));
    for (wchar_t& c : path) {
        if (c == L'/') c = L'\\';
    }
    if (!path.empty() && path[0] == L'\\') path = L"Z:" + path;
    return path;
}

// A BSTR with exactly these characters, NULs included, and back.
inline win32::UniqueBstr bstr(const std::wstring& text) {
    return win32::UniqueBstr(::SysAllocStringLen(text.data(), static_cast<UINT>(text.size())));
}
inline std::wstring text(BSTR value) { return value ? std::wstring(value, ::SysStringLen(value)) : std::wstring(); }

// Argument builders; the caller keeps strings and referenced variables alive for the call.
inline VARIANT shortArg(short value) {
    VARIANT v;
    ::VariantInit(&v);
    V_VT(&v) = VT_I2;
    V_I2(&v) = value;
    return v;
}

inline VARIANT byRefShortArg(short* variable) {
    VARIANT v;
    ::VariantInit(&v);
    V_VT(&v) = VT_BYREF | VT_I2;
    V_I2REF(&v) = variable;
    return v;
}

inline VARIANT stringArg(BSTR value) {
    VARIANT v;
    ::VariantInit(&v);
    V_VT(&v) = VT_BSTR;
    V_BSTR(&v) = value;
    return v;
}

inline VARIANT refVariantArg(VARIANT* variable) {
    VARIANT v;
    ::VariantInit(&v);
    V_VT(&v) = VT_BYREF | VT_VARIANT;
    V_VARIANTREF(&v) = variable;
    return v;
}

inline VARIANT nullArg() {
    VARIANT v;
    ::VariantInit(&v);
    V_VT(&v) = VT_NULL;
    return v;
}

// What a failed call's EXCEPINFO said, after any deferred fill-in.
struct DispatchException {
    HRESULT scode = S_OK;
    std::wstring description;
    std::wstring source;
};

// IDispatch::Invoke as a script makes it (method and property get both allowed), with
// `reversed` already in DISPPARAMS order, the last parameter first. An EXCEPINFO is always
// passed and its strings freed; `exception` and `argErr` get what it said when given.
HRESULT invokeReversed(IDispatch* object, DISPID id, std::vector<VARIANT>& reversed, VARIANT* result,
                       DispatchException* exception = nullptr, UINT* argErr = nullptr);

// The dispatch id of one member, by name.
HRESULT dispidOf(IDispatch* object, const wchar_t* name, DISPID* id);

// A late-bound call: the name looked up, then Invoke with `args` in parameter order.
// By-reference arguments stay the caller's and are written through.
HRESULT invokeByName(IDispatch* object, const wchar_t* name, const std::vector<VARIANT>& args, VARIANT* result,
                     DispatchException* exception = nullptr, UINT* argErr = nullptr);

// A single-threaded apartment for the scope, as a script host runs in; only a successful
// initialisation is undone.
class ApartmentScope {
public:
    ApartmentScope() : ok_(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ~ApartmentScope() {
        if (ok_) ::CoUninitialize();
    }
    ApartmentScope(const ApartmentScope&) = delete;
    ApartmentScope& operator=(const ApartmentScope&) = delete;
    bool ok() const { return ok_; }

private:
    bool ok_;
};

}  // namespace vantry::comkit
