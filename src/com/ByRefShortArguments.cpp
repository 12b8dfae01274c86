#include "com/ByRefShortArguments.h"

#include <oleauto.h>

#include <algorithm>

#include "com/CallChecks.h"
#include "platform/win32/WinHandles.h"

namespace vantry::com {
namespace {

// The parameter position of argument `index` of `params` (arguments come in reverse order,
// named ones first).
LONG positionOf(const DISPPARAMS& params, UINT index) {
    if (index < params.cNamedArgs) return params.rgdispidNamedArgs[index];
    return static_cast<LONG>(params.cArgs - 1 - index);
}

// Whether the parameter at `position` is one of the in/out shorts at `positions`.
bool isInOutShort(LONG position, const std::vector<UINT>& positions) {
    return position >= 0 && std::find(positions.begin(), positions.end(),
                                      static_cast<UINT>(position)) != positions.end();
}

// Whether the argument is coerced into a short of its own: a typed reference, or a variable
// that is not there, goes to the type library's Invoke as it is.
bool coerced(const VARIANTARG& arg) {
    return !(V_VT(&arg) & VT_BYREF) ||
           (V_VT(&arg) == (VT_BYREF | VT_VARIANT) && V_VARIANTREF(&arg));
}

}  // namespace

HRESULT ByRefShortArguments::prepare(const DISPPARAMS& params, const std::vector<UINT>& positions,
                                     UINT* argErr) {
    params_ = params;
    if (params.cNamedArgs > params.cArgs || (params.cNamedArgs > 0 && !params.rgdispidNamedArgs))
        return E_INVALIDARG;  // names for arguments that are not there
    if (params.cArgs == 0 || !params.rgvarg) return S_OK;
    const bool hold = conversionsCallBack(params);
    args_.assign(params.rgvarg, params.rgvarg + params.cArgs);
    slots_.clear();
    slots_.reserve(params.cArgs);  // slots are pointed at: they must not move

    for (UINT i = 0; i < params.cArgs; ++i) {
        VARIANTARG& arg = args_[i];
        if (!isInOutShort(positionOf(params, i), positions) || !coerced(arg)) continue;
        SHORT* target = nullptr;
        HRESULT hr = slots_.emplace_back().bind(arg, hold, &target);
        if (FAILED(hr)) {
            if (argErr) *argErr = i;
            return hr;
        }
        V_VT(&arg) = VT_BYREF | VT_I2;
        V_I2REF(&arg) = target;
    }
    params_.rgvarg = args_.data();
    return S_OK;
}

HRESULT coerceToShort(const VARIANT& value, SHORT* out) {
    win32::UniqueVariant coerced;
    HRESULT hr = ::VariantChangeType(coerced.get(), const_cast<VARIANT*>(&value), 0, VT_I2);
    if (SUCCEEDED(hr)) *out = V_I2(coerced.get());
    return hr;
}

HRESULT InOutShort::bind(VARIANTARG& arg, bool hold, SHORT** target) {
    variable = nullptr;
    const variants::Reached<VARIANT> reached = win32::reachValue(arg);
    if (!reached.node) return unreachedShort(reached.reach);
    // The variant that holds the value: the argument itself, or the variable it refers to.
    VARIANT* source = const_cast<VARIANT*>(reached.node);
    if (V_VT(source) == (VT_BYREF | VT_I2)) {
        *target = V_I2REF(source);
        return S_OK;
    }
    if (!hold && source != &arg &&
        V_VT(source) == VT_I2) {  // already a short: the member works on it directly
        *target = &V_I2(source);
        return S_OK;
    }
    HRESULT hr = toShort(*source, &value);
    if (FAILED(hr)) return hr;
    // A script's variable gets a changed value back; a value (a literal, an expression, an
    // object with a default value) has no variable to write to.
    if (source != &arg) variable = V_VARIANTREF(&arg);
    original = value;
    *target = &value;
    return S_OK;
}

void InOutShort::writeBack() const {
    // An unchanged variable keeps its subtype.
    if (!variable || value == original) return;
    ::VariantClear(variable);
    V_VT(variable) = VT_I2;
    V_I2(variable) = value;
}

void ByRefShortArguments::writeBack() {
    for (const InOutShort& slot : slots_) slot.writeBack();
    slots_.clear();
}

}  // namespace vantry::com
