#include "platform/win32/VariantConversion.h"

#include "automation/AutomationError.h"
#include "platform/win32/WinHandles.h"

namespace vantry::win32 {

BStr fromBSTR(BSTR text) {
    if (!text) return BStr();
    return BStr(reinterpret_cast<const char16_t*>(text), ::SysStringLen(text));
}

BSTR toBSTR(const BStr& text) {
    return ::SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()),
                               static_cast<UINT>(text.size()));
}

Variant fromVARIANT(const VARIANT& value) {
    const VARIANT* v = &value;
    if (V_VT(v) == (VT_BYREF | VT_VARIANT)) {
        if (!V_VARIANTREF(v)) throw AutomationError(hresult::TypeMismatch, ascii("Type mismatch"));
        v = V_VARIANTREF(v);
    }
    const bool byRef = (V_VT(v) & VT_BYREF) != 0;
    switch (V_VT(v) & ~VT_BYREF) {
        case VT_EMPTY: return Variant();
        case VT_NULL: return Variant::null();
        case VT_I2: return Variant(static_cast<int16_t>(byRef ? *V_I2REF(v) : V_I2(v)));
        case VT_I4: return Variant(static_cast<int32_t>(byRef ? *V_I4REF(v) : V_I4(v)));
        case VT_R4: return Variant::r4(byRef ? *V_R4REF(v) : V_R4(v));
        case VT_R8: return Variant(static_cast<double>(byRef ? *V_R8REF(v) : V_R8(v)));
        case VT_CY: return Variant::currency((byRef ? *V_CYREF(v) : V_CY(v)).int64);
        case VT_DATE: return Variant::date(byRef ? *V_DATEREF(v) : V_DATE(v));
        case VT_BSTR: return Variant(fromBSTR(byRef ? *V_BSTRREF(v) : V_BSTR(v)));
        case VT_ERROR: return Variant::error(byRef ? *V_ERRORREF(v) : V_ERROR(v));
        case VT_BOOL: return Variant((byRef ? *V_BOOLREF(v) : V_BOOL(v)) != VARIANT_FALSE);
        // Integer types that scripts rarely pass keep their value in the nearest subtype.
        case VT_UI1: return Variant(static_cast<int16_t>(byRef ? *V_UI1REF(v) : V_UI1(v)));
        case VT_I1: return Variant(static_cast<int16_t>(byRef ? *V_I1REF(v) : V_I1(v)));
        case VT_UI2: return Variant(static_cast<int32_t>(byRef ? *V_UI2REF(v) : V_UI2(v)));
        default: break;
    }
    // Everything else (objects, arrays, 64-bit and unsigned 32-bit numbers) is converted to
    // text by the platform, as a script's own conversion would, or refused.
    UniqueVariant text;
    if (FAILED(::VariantChangeType(text.get(), const_cast<VARIANT*>(v), 0, VT_BSTR)))
        throw AutomationError(hresult::TypeMismatch, ascii("Type mismatch"));
    return Variant(fromBSTR(V_BSTR(text.get())));
}

HRESULT toVARIANT(const Variant& value, VARIANT* out) {
    ::VariantInit(out);
    switch (value.type()) {
        case VarType::Empty: return S_OK;
        case VarType::Null: V_VT(out) = VT_NULL; return S_OK;
        case VarType::I2: V_VT(out) = VT_I2; V_I2(out) = value.asI2(); return S_OK;
        case VarType::I4: V_VT(out) = VT_I4; V_I4(out) = value.asI4(); return S_OK;
        case VarType::R4: V_VT(out) = VT_R4; V_R4(out) = value.asR4(); return S_OK;
        case VarType::R8: V_VT(out) = VT_R8; V_R8(out) = value.asR8(); return S_OK;
        case VarType::Currency: V_VT(out) = VT_CY; V_CY(out).int64 = value.asCurrency(); return S_OK;
        case VarType::Date: V_VT(out) = VT_DATE; V_DATE(out) = value.asR8(); return S_OK;
        case VarType::Error: V_VT(out) = VT_ERROR; V_ERROR(out) = value.asError(); return S_OK;
        case VarType::Bool:
            V_VT(out) = VT_BOOL;
            V_BOOL(out) = value.asBool() ? VARIANT_TRUE : VARIANT_FALSE;
            return S_OK;
        case VarType::String: {
            BSTR text = toBSTR(value.asString());
            if (!text) return E_OUTOFMEMORY;
            V_VT(out) = VT_BSTR;
            V_BSTR(out) = text;
            return S_OK;
        }
    }
    return DISP_E_TYPEMISMATCH;
}

}  // namespace vantry::win32
