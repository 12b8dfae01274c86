#include "com/CallChecks.h"

#include "platform/win32/VariantConversion.h"

namespace vantry::com {

HRESULT checkInvokeArguments(const DISPPARAMS* params, UINT* argErr, bool* callsBack) {
    *callsBack = false;
    if (!params) return E_INVALIDARG;
    if (params->cArgs > 0 && !params->rgvarg) return E_INVALIDARG;
    if (params->cNamedArgs > params->cArgs) return E_INVALIDARG;
    if (params->cNamedArgs > 0 && !params->rgdispidNamedArgs) return E_INVALIDARG;
    for (UINT i = 0; i < params->cArgs; ++i) {
        HRESULT hr = S_OK;
        const variants::Reached<VARIANT> reached = win32::reachValue(params->rgvarg[i]);
        switch (reached.reach) {
            case variants::Reach::Value:
                if (runsCallerCode(*reached.node)) *callsBack = true;
                continue;
            case variants::Reach::NullReference: hr = DISP_E_TYPEMISMATCH; break;
            case variants::Reach::VariableToVariable: hr = E_INVALIDARG; break;
        }
        if (argErr) *argErr = i;
        return hr;
    }
    return S_OK;
}

HRESULT checkNameLookup(const LPOLESTR* names, UINT count, const DISPID* ids) {
    if (!ids) return E_POINTER;
    if (count == 0 || !names) return E_INVALIDARG;
    for (UINT i = 0; i < count; ++i) {
        if (!names[i]) return E_INVALIDARG;
    }
    return S_OK;
}

}  // namespace vantry::com
