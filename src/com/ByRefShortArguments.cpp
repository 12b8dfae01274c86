#include "com/ByRefShortArguments.h"

#include <oleauto.h>

#include <algorithm>

#include "platform/win32/WinHandles.h"

namespace vantry::com {
namespace {

// The parameter position of argument `index` of `params` (arguments come in reverse order,
// named ones first).
LONG positionOf(const DISPPARAMS& params, UINT index) {
    if (index < params.cNamedArgs) return params.rgdispidNamedArgs[index];
    return static_cast<LONG>(params.cArgs - 1 - index);
}

}  // namespace

HRESULT ByRefShortArguments::prepare(const DISPPARAMS& params, const std::vector<UINT>& positions,
                                     UINT* argErr) {
    params_ = params;
    if (params.cNamedArgs > params.cArgs || (params.cNamedArgs > 0 && !params.rgdispidNamedArgs))
        return E_INVALIDARG;  // names for arguments that are not there
    if (params.cArgs == 0 || !params.rgvarg) return S_OK;
    args_.assign(params.rgvarg, params.rgvarg + params.cArgs);
    slots_.clear();
    slots_.reserve(params.cArgs);  // slots are pointed at: they must not move

    for (UINT i = 0; i < params.cArgs; ++i) {
        VARIANTARG& arg = args_[i];
        const LONG position = positionOf(params, i);
        if (position < 0 ||
            std::find(positions.begin(), positions.end(), static_cast<UINT>(position)) == positions.end())
            continue;

        // A script's variable, or a value rather than a variable (a literal, an expression,
        // an object with a default value), for which nothing is written back.
        VARIANT* variable = nullptr;
        if (V_VT(&arg) == (VT_BYREF | VT_VARIANT)) {
            variable = V_VARIANTREF(&arg);
            if (!variable) continue;
            if (V_VT(variable) == VT_I2) {  // already a short: the member works on it directly
                V_VT(&arg) = VT_BYREF | VT_I2;
                V_I2REF(&arg) = &V_I2(variable);
                continue;
            }
            if (V_VT(variable) == (VT_BYREF | VT_I2)) {
                V_VT(&arg) = VT_BYREF | VT_I2;
                V_I2REF(&arg) = V_I2REF(variable);
                continue;
            }
        } else if (V_VT(&arg) & VT_BYREF) {
            continue;  // a typed reference goes to the type library's Invoke as it is
        }
        HRESULT hr = addSlot(variable, variable ? *variable : arg);
        if (FAILED(hr)) {
            if (argErr) *argErr = i;
            return hr;
        }
        V_VT(&arg) = VT_BYREF | VT_I2;
        V_I2REF(&arg) = &slots_.back().value;
    }
    params_.rgvarg = args_.data();
    return S_OK;
}

// The same coercion that the type library's Invoke applies to a by-value short: numbers,
// numeric text, Empty, Boolean and an object's default value are accepted.
HRESULT ByRefShortArguments::addSlot(VARIANT* variable, const VARIANT& value) {
    win32::UniqueVariant coerced;
    HRESULT hr = ::VariantChangeType(coerced.get(), const_cast<VARIANT*>(&value), 0, VT_I2);
    if (FAILED(hr)) return hr;
    slots_.push_back(Slot{variable, V_I2(coerced.get()), V_I2(coerced.get())});
    return S_OK;
}

void ByRefShortArguments::writeBack() {
    for (Slot& slot : slots_) {
        // An unchanged variable keeps its subtype; a value has no variable to write to.
        if (!slot.variable || slot.value == slot.original) continue;
        ::VariantClear(slot.variable);
        V_VT(slot.variable) = VT_I2;
        V_I2(slot.variable) = slot.value;
    }
    slots_.clear();
}

}  // namespace vantry::com
