// Values as clients hand them to IDispatch::Invoke, the forms they pass them in, and a
// readable account of a VARIANT for comparing two calls.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <functional>
#include <string>
#include <vector>

namespace vantry::dispatchtest {

// A VARIANT that copies itself with VariantCopy and clears itself.
class Value {
public:
    Value() { ::VariantInit(&v_); }
    explicit Value(const VARIANT& v) : Value() { ::VariantCopy(&v_, const_cast<VARIANT*>(&v)); }
    Value(const Value& other) : Value(other.v_) {}
    Value& operator=(const Value& other);
    ~Value() { ::VariantClear(&v_); }
    VARIANT* get() { return &v_; }
    const VARIANT& operator*() const { return v_; }

private:
    VARIANT v_;
};

Value i2(short v);
Value i4(long v);
Value r4(float v);
Value r8(double v);
Value text(const std::wstring& v);
Value boolean(bool v);
Value empty();
Value null();
Value missing();             // VT_ERROR DISP_E_PARAMNOTFOUND, as a script leaves out an argument
Value currency(long long tenThousandths);
Value date(double v);
Value byte(unsigned char v);
Value decimal(long v);
Value objectWithValue(const Value& value);  // an object whose default property is `value`
// An object whose default property is page code: each read runs `pageCode`, then gives
// `value`.
Value objectRunning(std::function<void()> pageCode, const Value& value);
Value nullObject();          // VT_DISPATCH null
Value arrayOfTwo();          // VT_ARRAY|VT_VARIANT
Value unknownObject();       // VT_UNKNOWN without IDispatch

// Default property reads of objectWithValue() objects on this thread, for showing that an
// object is asked once per conversion.
long defaultValueReads();
void resetDefaultValueReads();

// How an argument reaches Invoke: the value itself, a script's variable (VT_BYREF|VT_VARIANT
// to it), or a typed reference to its storage (VT_BYREF|its type).
enum class Pass { Value, Variable, TypedRef };

struct Arg {
    std::function<Value()> make;  // a fresh value per call, so that objects are not shared
    Pass pass = Pass::Value;
};

// "0x8002000e": an HRESULT or SCODE as accounts show it.
std::string hex(unsigned long v);

// "I2 5", "BSTR \"abc\"", "BYREF|VARIANT -> I4 3", "DISPATCH", ...
std::string describe(const VARIANT& v);

}  // namespace vantry::dispatchtest
