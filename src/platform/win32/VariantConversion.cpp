#include "platform/win32/VariantConversion.h"

#include <cstring>
#include <memory>
#include <new>

#include "automation/AutomationError.h"
#include "platform/win32/WinHandles.h"

namespace vantry::win32 {
namespace {

AutomationError typeMismatch() {
    return AutomationError(hresult::TypeMismatch, ascii("Type mismatch"));
}

// A VARIANT of a type that the core does not model, held as a copy.
class HeldVariant : public PlatformValue {
public:
    // A by-reference form is copied as the value it refers to.
    explicit HeldVariant(const VARIANT& value) {
        HRESULT hr = ::VariantCopyInd(value_.get(), const_cast<VARIANT*>(&value));
        // Kept apart from the mismatch below, because running out of memory says nothing about the
        // value's type.
        if (hr == E_OUTOFMEMORY) throw std::bad_alloc();
        if (FAILED(hr)) throw typeMismatch();
    }

    // The type after the reference was followed: a VT_UI1 | VT_BYREF (0x4011) is held, and
    // reported, as VT_UI1 (0x0011).
    uint16_t type() const override { return V_VT(value_.get()); }

    // As a script's own conversion gives it, in the user's regional settings: an object by
    // its default value, an array not at all.
    BStr text() const override {
        // A separate target, since converting in place would change the held value and its type.
        UniqueVariant text;
        if (FAILED(::VariantChangeType(text.get(), const_cast<VARIANT*>(value_.get()), 0, VT_BSTR)))
            throw typeMismatch();
        return fromBSTR(V_BSTR(text.get()));
    }

    // Numbers by value; arrays, objects and records only when they are the same one.
    bool equals(const PlatformValue& other) const override {
        auto* held = dynamic_cast<const HeldVariant*>(&other);
        // Types must match before any union field is read, so a byte 5 does not equal a 64-bit
        // integer 5.
        if (!held || type() != held->type()) return false;
        VARIANT* a = const_cast<VARIANT*>(value_.get());
        VARIANT* b = const_cast<VARIANT*>(held->value_.get());
        switch (V_VT(a)) {
            case VT_DISPATCH:
            // Both interface pointers share one place in the union, so V_UNKNOWN reads either.
            case VT_UNKNOWN: return V_UNKNOWN(a) == V_UNKNOWN(b);
            case VT_RECORD: return V_RECORD(a) == V_RECORD(b);
            default: break;
        }
        // VT_ARRAY is a flag combined with the element type (an array of VT_I4 is 0x2003), so it
        // needs a mask and not a case above.
        if (V_VT(a) & VT_ARRAY) return V_ARRAY(a) == V_ARRAY(b);
        // An error or VARCMP_NULL from the comparison counts as unequal.
        return ::VarCmp(a, b, LOCALE_USER_DEFAULT, 0) == VARCMP_EQ;
    }

    // `out` is initialised first because VariantCopy clears its destination, and would try to free
    // whatever stray bytes lay there.
    HRESULT copyTo(VARIANT* out) const {
        ::VariantInit(out);
        return ::VariantCopy(out, const_cast<VARIANT*>(value_.get()));
    }

private:
    UniqueVariant value_;
};

}  // namespace

BStr fromBSTR(BSTR text) {
    if (!text) return BStr();
    // The length comes from the BSTR's own prefix, not from a search for the terminator, so an
    // embedded NUL does not cut the text.
    return BStr(reinterpret_cast<const char16_t*>(text), ::SysStringLen(text));
}

BSTR toBSTR(const BStr& text) {
    return ::SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()),
                               static_cast<UINT>(text.size()));
}

namespace {

// The value of type T at `at`: a by-reference VARIANT's target, or a by-value one's union,
// whose members all start where its first does.
template <typename T>
T read(const void* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

}  // namespace

Variant fromVARIANT(const VARIANT& value) {
    const VARIANT* v = reachValue(value).node;
    if (!v) throw typeMismatch();
    const bool byRef = (V_VT(v) & VT_BYREF) != 0;
    const void* at = byRef ? V_BYREF(v) : static_cast<const void*>(&V_I2(v));
    switch (V_VT(v) & ~VT_BYREF) {
        case VT_EMPTY: return Variant();
        case VT_NULL: return Variant::null();
        case VT_I2: return Variant(static_cast<int16_t>(read<SHORT>(at)));
        case VT_I4: return Variant(static_cast<int32_t>(read<LONG>(at)));
        case VT_R4: return Variant::r4(read<FLOAT>(at));
        case VT_R8: return Variant(static_cast<double>(read<DOUBLE>(at)));
        case VT_CY: return Variant::currency(read<CY>(at).int64);
        case VT_DATE: return Variant::date(read<DATE>(at));
        case VT_BSTR: return Variant(fromBSTR(read<BSTR>(at)));
        case VT_ERROR: return Variant::error(read<SCODE>(at));
        case VT_BOOL: return Variant(read<VARIANT_BOOL>(at) != VARIANT_FALSE);
        default: break;
    }
    // Everything else is carried as it came, by value.
    return Variant::platform(std::make_shared<HeldVariant>(*v));
}

HRESULT toVARIANT(const Variant& value, VARIANT* out) {
    ::VariantInit(out);
    if (const PlatformValue* platform = value.platformValue()) {
        auto* held = dynamic_cast<const HeldVariant*>(platform);
        // A platform value of another class has no VARIANT to give, so it is refused and `out`
        // stays empty.
        return held ? held->copyTo(out) : DISP_E_TYPEMISMATCH;
    }
    switch (value.type()) {
        case VarType::Empty: return S_OK;
        case VarType::Null: V_VT(out) = VT_NULL; return S_OK;
        case VarType::I2:
            V_VT(out) = VT_I2;
            V_I2(out) = value.asI2();
            return S_OK;
        case VarType::I4:
            V_VT(out) = VT_I4;
            V_I4(out) = value.asI4();
            return S_OK;
        case VarType::R4:
            V_VT(out) = VT_R4;
            V_R4(out) = value.asR4();
            return S_OK;
        case VarType::R8:
            V_VT(out) = VT_R8;
            V_R8(out) = value.asR8();
            return S_OK;
        case VarType::Currency:
            V_VT(out) = VT_CY;
            V_CY(out).int64 = value.asCurrency();
            return S_OK;
        case VarType::Date:
            V_VT(out) = VT_DATE;
            V_DATE(out) = value.asR8();
            return S_OK;
        case VarType::Error:
            V_VT(out) = VT_ERROR;
            V_ERROR(out) = value.asError();
            return S_OK;
        case VarType::Bool:
            V_VT(out) = VT_BOOL;
            V_BOOL(out) = value.asBool() ? VARIANT_TRUE : VARIANT_FALSE;
            return S_OK;
        case VarType::String: {
            BSTR text = toBSTR(value.asString());
            // Checked before the type is set, so on failure `out` is still VT_EMPTY and not a
            // string with a null pointer.
            if (!text) return E_OUTOFMEMORY;
            V_VT(out) = VT_BSTR;
            V_BSTR(out) = text;
            return S_OK;
        }
    }
    return DISP_E_TYPEMISMATCH;
}

}  // namespace vantry::win32
