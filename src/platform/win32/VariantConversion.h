// Automation strings and variants between the platform's BSTR/VARIANT and BStr/Variant,
// without loss: NULs inside strings are kept, and every subtype keeps its type.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include "automation/BStr.h"
#include "automation/Variant.h"

namespace vantry::win32 {

BStr fromBSTR(BSTR text);                // a null BSTR is the empty string
BSTR toBSTR(const BStr& text);           // caller owns the result; null only when out of memory

// A VARIANT (by-reference forms followed) as a Variant. A type that Variant does not model
// (a byte, an unsigned or 64-bit integer, a decimal, an array, an object) is kept as a copy
// in a platform value, whose text is asked for only when the core needs it. A null
// reference raises AutomationError (type mismatch).
Variant fromVARIANT(const VARIANT& value);
// Writes `value` into `out`, which must hold nothing that needs clearing; a platform value
// comes back as the copy it holds.
HRESULT toVARIANT(const Variant& value, VARIANT* out);

}  // namespace vantry::win32
