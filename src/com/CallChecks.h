// What IDispatch checks before it reads through anything a client hands it. Any C++ or other
// late-bound client can build a call that no script can, and a fault here ends the web
// server's worker process with every page in it; nothing of a call that fails these checks
// reaches the direct path, the by-ref short coercion or the type library.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include "platform/win32/VariantConversion.h"

namespace vantry::com {

// Invoke's arguments: E_INVALIDARG for a missing DISPPARAMS, arguments without their array,
// and named arguments without their ids or more of them than arguments. Then each argument's
// references, as reachValue() walks them: a null reference at any step is a type mismatch,
// a variable that refers to another variable an invalid argument (the rule the runtime's own
// copy of a referenced value applies), each with the argument's index in `*argErr`.
HRESULT checkInvokeArguments(const DISPPARAMS* params, UINT* argErr);

// Whether converting the arguments can run the caller's code: an object's default property
// (page code, which can assign, empty or release any of the page's variables, close a page or
// call this object again) or a record's copy. Then nothing may be borrowed from a variable
// across a later conversion: it is copied first. Call it on arguments that passed
// checkInvokeArguments(); it runs on every call by id, so it only looks at types.
inline bool conversionsCallBack(const DISPPARAMS& params) {
    for (UINT i = 0; i < params.cArgs; ++i) {
        const VARIANT* v = win32::reachValue(params.rgvarg[i]).node;
        if (!v) continue;
        const auto type = static_cast<VARTYPE>(V_VT(v) & ~VT_BYREF);
        if (type == VT_DISPATCH || type == VT_UNKNOWN || type == VT_RECORD) return true;
    }
    return false;
}

// GetIDsOfNames's arguments: E_INVALIDARG for no names, a missing name array or a null name
// in it, E_POINTER for a missing id array.
HRESULT checkNameLookup(const LPOLESTR* names, UINT count, const DISPID* ids);

}  // namespace vantry::com
