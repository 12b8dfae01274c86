/*
 * Carries a late-bound call from a member name to its result. A name is turned into a dispatch id,
 * the arguments are put in DISPPARAMS order, and one shared routine makes the call and collects
 * the exception details.
 */
#include "ComClientKit.h"

namespace vantry::comkit {

HRESULT invokeReversed(IDispatch* object, DISPID id, std::vector<VARIANT>& reversed, VARIANT* result,
                       DispatchException* exception, UINT* argErr) {
    DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    EXCEPINFO info{};
    UINT badArg = static_cast<UINT>(-1);
    const HRESULT hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD | DISPATCH_PROPERTYGET,
                                      &params, result, &info, argErr ? argErr : &badArg);
    // A server may postpone filling in the strings, so this has to run before they are read and
    // freed.
    if (info.pfnDeferredFillIn) info.pfnDeferredFillIn(&info);
    if (exception) {
        exception->scode = info.scode;
        exception->description = text(info.bstrDescription);
        exception->source = text(info.bstrSource);
    }
    ::SysFreeString(info.bstrDescription);
    ::SysFreeString(info.bstrSource);
    ::SysFreeString(info.bstrHelpFile);
    return hr;
}

HRESULT dispidOf(IDispatch* object, const wchar_t* name, DISPID* id) {
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    *id = DISPID_UNKNOWN;
    return object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, id);
}

HRESULT invokeByName(IDispatch* object, const wchar_t* name, const std::vector<VARIANT>& args, VARIANT* result,
                     DispatchException* exception, UINT* argErr) {
    DISPID id = DISPID_UNKNOWN;
    const HRESULT hr = dispidOf(object, name, &id);
    if (FAILED(hr)) return hr;
    // These are bitwise copies, {a, b} becoming {b, a}. Strings and references still belong to the
    // caller, so nothing here clears them.
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    return invokeReversed(object, id, reversed, result, exception, argErr);
}

}  // namespace vantry::comkit
