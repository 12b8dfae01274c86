// Scripts pass a variable to a by-reference parameter as VT_BYREF|VT_VARIANT, and a value
// (a literal, an object with a default value) as itself; the type library's Invoke coerces
// neither to `short*` as it would for a by-value short. This rewrites such arguments to
// VT_BYREF|VT_I2 on a copy of the call's arguments, and writes changed values back to the
// caller's variables afterwards.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <vector>

#include "platform/win32/VariantConversion.h"

namespace vantry::com {

// The coercion that the type library's Invoke applies to a by-value short: numbers, numeric
// text, Empty, Boolean and an object's default value accepted; Null and other text refused,
// out of range an overflow.
HRESULT coerceToShort(const VARIANT& value, SHORT* out);

// Why a value that reachValue() does not reach is no short: a null reference has no value,
// and a variable that refers to a variable is refused as the runtime's copy refuses it.
inline HRESULT unreachedShort(variants::Reach reach) {
    return reach == variants::Reach::NullReference ? DISP_E_TYPEMISMATCH : E_INVALIDARG;
}

// The same, with the common forms read directly: it runs on every call by id.
inline HRESULT toShort(const VARIANT& value, SHORT* out) {
    const variants::Reached<VARIANT> reached = win32::reachValue(value);
    const VARIANT* v = reached.node;
    if (!v) return unreachedShort(reached.reach);
    if (V_VT(v) == VT_I2) {
        *out = V_I2(v);
        return S_OK;
    }
    if (V_VT(v) == VT_I4 && V_I4(v) >= -32768 && V_I4(v) <= 32767) {
        *out = static_cast<SHORT>(V_I4(v));
        return S_OK;
    }
    return coerceToShort(value, out);
}

// One in/out short as the member sees it: the caller's own short where its argument holds
// one, otherwise `value`, coerced from what the caller passed, whose change writeBack()
// stores into the caller's variable.
struct InOutShort {
    VARIANT* variable = nullptr;  // the caller's variable; null for a value passed as itself
    SHORT value = 0;              // what the member sees and may change
    SHORT original = 0;

    // Points `*target` at the short the member works on. `arg` is a value, a variable or a
    // short by reference. With `hold`, a variable's short is copied into `value` too, as
    // later conversions may run page code that assigns the variable another type. Fails
    // with the coercion's HRESULT, leaving nothing to write back; a null reference on the
    // way, or a variable that refers to a variable, is refused before anything is read
    // through it.
    HRESULT bind(VARIANTARG& arg, bool hold, SHORT** target);
    void writeBack() const;
};

class ByRefShortArguments {
public:
    // `positions`: the parameter positions (0 = first) that are by-reference shorts.
    // Fails with the coercion's HRESULT, and `*argErr` set, when a value is no short.
    HRESULT prepare(const DISPPARAMS& params, const std::vector<UINT>& positions, UINT* argErr);

    // The arguments to hand on; valid after a successful prepare().
    DISPPARAMS* params() { return &params_; }

    // Stores each changed short into the caller's variable.
    void writeBack();

private:
    DISPPARAMS params_{};
    std::vector<VARIANTARG> args_;  // shallow copies: the caller keeps ownership
    std::vector<InOutShort> slots_;
};

}  // namespace vantry::com
