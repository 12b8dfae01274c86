// Values crossing the COM boundary: results built from the core's values (a failure throws,
// so that the member's catch block reports it) and the debug members' argument.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <new>

#include "automation/AutomationError.h"
#include "platform/win32/VariantConversion.h"

namespace vantry::com {

// A new BSTR holding `text` whole, NULs included.
inline BSTR resultString(const BStr& text) {
    BSTR result = win32::toBSTR(text);
    if (!result) throw std::bad_alloc();
    return result;
}

// Stores a core's answer in the caller's [out, retval] parameter.
inline void putResult(short* out, int16_t value) { *out = value; }
inline void putResult(BSTR* out, const BStr& text) { *out = resultString(text); }
// The VARIANT keeps the value's subtype.
inline void putResult(VARIANT* out, const Variant& value) {
    VARIANT result;
    HRESULT hr = win32::toVARIANT(value, &result);
    if (hr == E_OUTOFMEMORY) throw std::bad_alloc();
    if (FAILED(hr)) throw AutomationError(hresult::Unexpected, ascii("Cannot return the value"));
    *out = result;
}

// The debug members accept any argument and do nothing with it: an object or an array is
// neither converted (which would call into it) nor refused. A client of the virtual table
// passes what it likes, unchecked by Invoke: the value is reached as Invoke reaches it, so
// that a variable that refers to a variable (to an array, say) is not followed and copied.
inline Variant debugArgument(const VARIANT& value) {
    const VARIANT* v = win32::reachValue(value).node;
    if (!v) return Variant();
    const VARTYPE base = V_VT(v) & VT_TYPEMASK;
    if ((V_VT(v) & VT_ARRAY) || base == VT_DISPATCH || base == VT_UNKNOWN) return Variant();
    try {
        return win32::fromVARIANT(*v);
    } catch (const AutomationError&) {
        return Variant();
    }
}

}  // namespace vantry::com
