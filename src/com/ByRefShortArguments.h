// Scripts pass a variable to a by-reference parameter as VT_BYREF|VT_VARIANT, and a value
// (a literal, an object with a default value) as itself; the type library's Invoke coerces
// neither to `short*` as it would for a by-value short. This rewrites such arguments to
// VT_BYREF|VT_I2 on a copy of the call's arguments, and writes changed values back to the
// caller's variables afterwards.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <vector>

namespace vantry::com {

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
    struct Slot {
        VARIANT* variable;  // the caller's variable; null for a value passed as itself
        SHORT value;        // what the member sees and may change
        SHORT original;
    };

    // A slot holding `value` coerced to a short, or the coercion's failure.
    HRESULT addSlot(VARIANT* variable, const VARIANT& value);

    DISPPARAMS params_{};
    std::vector<VARIANTARG> args_;  // shallow copies: the caller keeps ownership
    std::vector<Slot> slots_;
};

}  // namespace vantry::com
