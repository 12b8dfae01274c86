// What IDispatch checks before it reads through anything a client hands it. Any C++ or other
// late-bound client can build a call that no script can, and a fault here ends the web
// server's worker process with every page in it; nothing of a call that fails these checks
// reaches the direct path, the by-ref short coercion or the type library.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include "platform/win32/VariantConversion.h"

namespace vantry::com {

// Whether converting a value can run the caller's code: an object's default property (page
// code, which can assign, empty or release any of the page's variables, close a page or call
// this object again) or a record's copy. Then nothing may be borrowed from a variable across
// a later conversion: it is copied first. `value` is what reachValue() reached.
inline bool runsCallerCode(const VARIANT& value) {
    const auto type = static_cast<VARTYPE>(V_VT(&value) & ~VT_BYREF);
    return type == VT_DISPATCH || type == VT_UNKNOWN || type == VT_RECORD;
}

// Invoke's arguments: E_INVALIDARG for a missing DISPPARAMS, arguments without their array,
// and named arguments without their ids or more of them than arguments. Then each argument's
// references, as reachValue() walks them: a null reference at any step is a type mismatch,
// a variable that refers to another variable an invalid argument (the rule the runtime's own
// copy of a referenced value applies), each with the argument's index in `*argErr`. On
// success `*callsBack` tells whether converting any argument can run the caller's code.
HRESULT checkInvokeArguments(const DISPPARAMS* params, UINT* argErr, bool* callsBack);

// The same question for arguments already checked.
inline bool conversionsCallBack(const DISPPARAMS& params) {
    for (UINT i = 0; i < params.cArgs; ++i) {
        const VARIANT* v = win32::reachValue(params.rgvarg[i]).node;
        if (v && runsCallerCode(*v)) return true;
    }
    return false;
}

// GetIDsOfNames's arguments: E_INVALIDARG for no names, a missing name array or a null name
// in it, E_POINTER for a missing id array.
HRESULT checkNameLookup(const LPOLESTR* names, UINT count, const DISPID* ids);

}  // namespace vantry::com
