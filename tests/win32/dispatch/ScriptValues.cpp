/*
 * Builds the kinds of VARIANT a script can pass and renders any VARIANT as text for comparison.
 * The factories return a Value holding the data; those for objects wrap small reference-counted
 * COM objects defined here. Reading such an object's default property raises a per-thread counter,
 * which a test resets before a call and reads after it. Describing a value never invokes an
 * object, so it leaves that counter alone.
 */
#include "ScriptValues.h"

#include <cstdio>
#include <utility>

namespace vantry::dispatchtest {
namespace {

// One count for each thread: a reset or a read sees only what happened on the calling thread.
thread_local long reads = 0;

// IUnknown and `Interface` for an object made here: the count starts at the reference its
// maker holds, and the last Release deletes it.
template <typename Interface, const IID& kIid>
class Counted : public Interface {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (!::IsEqualGUID(riid, IID_IUnknown) && !::IsEqualGUID(riid, kIid)) return E_NOINTERFACE;
        *object = static_cast<Interface*>(this);
        // The pointer handed out is a new reference, which the caller must release.
        AddRef();
        return S_OK;
    }
    // A plain increment, not an interlocked one, so an object must stay with one thread at a time.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        // Kept in a local because refs_ is gone once the object is deleted.
        ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

protected:
    // Virtual, so that `delete this` in Release also destroys the derived class's members;
    // protected, so that outside code cannot delete past the count.
    virtual ~Counted() = default;

private:
    ULONG refs_ = 1;
};

// An object with a default property, as script engines hand over their objects and boxed
// values (JScript's new Number(0)): conversions ask it for DISPID_VALUE.
class DefaultValueObject : public Counted<IDispatch, IID_IDispatch> {
public:
    explicit DefaultValueObject(const Value& value, std::function<void()> pageCode = nullptr)
        : value_(value), pageCode_(std::move(pageCode)) {}
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (!count) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    // With no type information and no names to look up, the value can be reached only by its fixed
    // DISPID.
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return DISP_E_BADINDEX; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result,
                                     EXCEPINFO*, UINT*) override {
        // Tests the bit, so DISPATCH_METHOD | DISPATCH_PROPERTYGET passes while DISPATCH_METHOD
        // alone is refused.
        if (id != DISPID_VALUE || !(flags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;
        // Counted before anything else, so a read that passes no result slot counts too.
        ++reads;
        // Runs while the caller is still in the middle of reading the value, so it can act on
        // objects whose call has not finished.
        if (pageCode_) pageCode_();
        if (!result) return S_OK;
        ::VariantInit(result);
        // The caller gets its own copy to clear; value_ stays intact for the next read.
        return ::VariantCopy(result, const_cast<VARIANT*>(&*value_));
    }

private:
    Value value_;
    std::function<void()> pageCode_;
};

// IUnknown only.
class PlainUnknown : public Counted<IUnknown, IID_IUnknown> {};

// `fill` must write the union member that matches `vt`, since the tag alone decides how the value
// is later read and freed.
template <typename Fill>
Value made(VARTYPE vt, Fill fill) {
    Value v;
    V_VT(v.get()) = vt;
    fill(v.get());
    return v;
}

std::string narrow(const wchar_t* s, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        const wchar_t c = s[i];
        if (c >= 0x20 && c < 0x7F && c != L'\\') {
            out += static_cast<char>(c);
        } else {
            char code[8];
            std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned>(c));
            out += code;
        }
    }
    return out;
}

std::string number(const char* format, double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, v);
    return buffer;
}

// The value behind a typed reference, as a VARIANT of its base type.
std::string describeTarget(VARTYPE base, void* target) {
    // A shallow view that is never cleared: a BSTR read through the reference still belongs to its
    // owner.
    VARIANT v;
    ::VariantInit(&v);
    V_VT(&v) = base;
    switch (base) {
    case VT_I2: V_I2(&v) = *static_cast<SHORT*>(target); break;
    case VT_I4: V_I4(&v) = *static_cast<LONG*>(target); break;
    case VT_R8: V_R8(&v) = *static_cast<DOUBLE*>(target); break;
    case VT_BSTR: V_BSTR(&v) = *static_cast<BSTR*>(target); break;
    // Other base types show their number only: a referenced VT_BOOL gives "vt 11".
    default: return "vt " + std::to_string(base);
    }
    return describe(v);
}

}  // namespace

std::string hex(unsigned long v) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08lx", v);
    return buffer;
}

Value& Value::operator=(const Value& other) {
    // Without this test, assigning a value to itself would clear the source before copying it.
    if (this != &other) {
        ::VariantClear(&v_);
        ::VariantCopy(&v_, const_cast<VARIANT*>(&other.v_));
    }
    return *this;
}

Value i2(short v) { return made(VT_I2, [&](VARIANT* x) { V_I2(x) = v; }); }
Value i4(long v) { return made(VT_I4, [&](VARIANT* x) { V_I4(x) = v; }); }
Value r4(float v) { return made(VT_R4, [&](VARIANT* x) { V_R4(x) = v; }); }
Value r8(double v) { return made(VT_R8, [&](VARIANT* x) { V_R8(x) = v; }); }
// The length is passed on, so embedded nulls are kept, and an empty string becomes a zero-length
// BSTR, not a null one.
Value text(const std::wstring& v) {
    return made(VT_BSTR, [&](VARIANT* x) { V_BSTR(x) = ::SysAllocStringLen(v.data(), static_cast<UINT>(v.size())); });
}
// VARIANT_TRUE is -1, so true is described as "BOOL -1".
Value boolean(bool v) { return made(VT_BOOL, [&](VARIANT* x) { V_BOOL(x) = v ? VARIANT_TRUE : VARIANT_FALSE; }); }
Value empty() { return Value(); }
Value null() { return made(VT_NULL, [](VARIANT*) {}); }
// The form in which an omitted optional argument arrives; described as "ERROR 0x80020004".
Value missing() { return made(VT_ERROR, [](VARIANT* x) { V_ERROR(x) = DISP_E_PARAMNOTFOUND; }); }
// Currency is an integer scaled by 10,000: 12500 stands for 1.25, and describe prints the unscaled
// 12500.
Value currency(long long tenThousandths) { return made(VT_CY, [&](VARIANT* x) { V_CY(x).int64 = tenThousandths; }); }
Value date(double v) { return made(VT_DATE, [&](VARIANT* x) { V_DATE(x) = v; }); }
Value byte(unsigned char v) { return made(VT_UI1, [&](VARIANT* x) { V_UI1(x) = v; }); }
// Converted from a VT_I4 because a DECIMAL overlays the whole VARIANT, type tag included; the API
// fills in both consistently.
Value decimal(long v) {
    Value d;
    VARIANT from;
    ::VariantInit(&from);
    V_VT(&from) = VT_I4;
    V_I4(&from) = v;
    ::VariantChangeType(d.get(), &from, 0, VT_DECIMAL);
    return d;
}
Value objectWithValue(const Value& value) {
    Value v;
    V_VT(v.get()) = VT_DISPATCH;
    V_DISPATCH(v.get()) = new DefaultValueObject(value);  // the reference the Value holds
    return v;
}
// `pageCode` runs on each read of the default property, before `value` is returned.
Value objectRunning(std::function<void()> pageCode, const Value& value) {
    Value v;
    V_VT(v.get()) = VT_DISPATCH;
    V_DISPATCH(v.get()) = new DefaultValueObject(value, std::move(pageCode));
    return v;
}
// An object variable set to Nothing: the type says object, but the pointer is null.
Value nullObject() { return made(VT_DISPATCH, [](VARIANT* x) { V_DISPATCH(x) = nullptr; }); }
Value arrayOfTwo() {
    Value v;
    // Elements 0 and 1 start zeroed, which makes each of them VT_EMPTY.
    SAFEARRAY* array = ::SafeArrayCreateVector(VT_VARIANT, 0, 2);
    V_VT(v.get()) = VT_ARRAY | VT_VARIANT;
    V_ARRAY(v.get()) = array;
    return v;
}
Value unknownObject() {
    Value v;
    V_VT(v.get()) = VT_UNKNOWN;
    V_UNKNOWN(v.get()) = new PlainUnknown();
    return v;
}

long defaultValueReads() { return reads; }
void resetDefaultValueReads() { reads = 0; }

std::string describe(const VARIANT& v) {
    const VARTYPE vt = V_VT(&v);
    // Tested before the general by-reference case, because describeTarget has no branch for a
    // whole VARIANT.
    if (vt == (VT_BYREF | VT_VARIANT))
        return V_VARIANTREF(&v) ? "BYREF|VARIANT -> " + describe(*V_VARIANTREF(&v)) : "BYREF|VARIANT null";
    // Comes before the array test, so a referenced array of VARIANTs reads "BYREF vt 8204" (0x2000
    // + 12).
    if (vt & VT_BYREF)
        return V_BYREF(&v) ? "BYREF " + describeTarget(static_cast<VARTYPE>(vt & ~VT_BYREF), V_BYREF(&v)) : "BYREF null";
    if (vt & VT_ARRAY) return "ARRAY vt " + std::to_string(vt & VT_TYPEMASK);
    switch (vt) {
    case VT_EMPTY: return "EMPTY";
    case VT_NULL: return "NULL";
    case VT_I2: return "I2 " + std::to_string(V_I2(&v));
    case VT_I4: return "I4 " + std::to_string(V_I4(&v));
    // Nine digits for a float and seventeen for a double are enough to tell any two different
    // finite values apart.
    case VT_R4: return "R4 " + number("%.9g", V_R4(&v));
    case VT_R8: return "R8 " + number("%.17g", V_R8(&v));
    case VT_CY: return "CY " + std::to_string(V_CY(&v).int64);
    case VT_DATE: return "DATE " + number("%.17g", V_DATE(&v));
    case VT_BSTR:
        return V_BSTR(&v) ? "BSTR \"" + narrow(V_BSTR(&v), ::SysStringLen(V_BSTR(&v))) + "\"" : "BSTR null";
    case VT_BOOL: return "BOOL " + std::to_string(V_BOOL(&v));
    case VT_ERROR: return "ERROR " + hex(static_cast<unsigned long>(V_ERROR(&v)));
    case VT_UI1: return "UI1 " + std::to_string(V_UI1(&v));
    case VT_DECIMAL: {
        VARIANT asText;
        ::VariantInit(&asText);
        std::string shown = "DECIMAL";
        // If the conversion to text fails, the description is just "DECIMAL".
        if (SUCCEEDED(::VariantChangeType(&asText, const_cast<VARIANT*>(&v), 0, VT_BSTR)))
            shown += " " + narrow(V_BSTR(&asText), ::SysStringLen(V_BSTR(&asText)));
        ::VariantClear(&asText);
        return shown;
    }
    // Shows only whether there is an object; asking for its value would count as a read and could
    // run page code.
    case VT_DISPATCH: return V_DISPATCH(&v) ? "DISPATCH" : "DISPATCH null";
    case VT_UNKNOWN: return V_UNKNOWN(&v) ? "UNKNOWN" : "UNKNOWN null";
    default: return "vt " + std::to_string(vt);
    }
}

}  // namespace vantry::dispatchtest
