// Automation strings and variants between the platform's BSTR/VARIANT and BStr/Variant,
// without loss: NULs inside strings are kept, and every subtype keeps its type.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include "automation/BStr.h"
#include "automation/Variant.h"
#include "platform/VariantReferences.h"

namespace vantry::win32 {

BStr fromBSTR(BSTR text);       // a null BSTR is the empty string
BSTR toBSTR(const BStr& text);  // caller owns the result; null only when out of memory

// The VARIANT's own fields for the reference walk.
struct VariantAccess {
    static uint16_t type(const VARIANT& v) { return V_VT(&v); }
    static const void* reference(const VARIANT& v) { return V_BYREF(&v); }
    static const VARIANT* referred(const VARIANT& v) { return V_VARIANTREF(&v); }
};

// Where the value of a VARIANT handed in from outside lies: the VARIANT itself or the one a
// variable refers to, or nothing (a null reference, a variable that refers to a variable).
inline variants::Reached<VARIANT> reachValue(const VARIANT& value) {
    return variants::reachValue<VariantAccess>(value);
}

// A VARIANT (by-reference forms followed) as a Variant. A type that Variant does not model
// (a byte, an unsigned or 64-bit integer, a decimal, an array, an object) is kept as a copy
// in a platform value, whose text is asked for only when the core needs it. A value that
// reachValue() does not reach raises AutomationError (type mismatch).
Variant fromVARIANT(const VARIANT& value);
// Writes `value` into `out`, which must hold nothing that needs clearing; a platform value
// comes back as the copy it holds.
HRESULT toVARIANT(const Variant& value, VARIANT* out);

}  // namespace vantry::win32
