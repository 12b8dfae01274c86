#include "com/DirectInvoke.h"

#include <oleauto.h>

#include <cstdint>

#include "com/ByRefShortArguments.h"
#include "platform/win32/WinHandles.h"

namespace vantry::com {
namespace {

// The caller's arguments made into what the member takes, one per parameter in parameter
// order. Values converted here are freed with it; in/out shorts that had to be coerced live
// in slots whose changes writeBack() stores into the caller's variables. A script's string
// or short is used where it lies in the caller's variable unless a conversion can run page
// code: that code can assign or empty the variable, freeing the string, so the member would
// read what the call did not pass. Then every string and short is copied, as the type
// library's Invoke copies them, before any conversion runs.
class CallArguments {
public:
    explicit CallArguments(const Member& member) : member_(member) {}
    ~CallArguments() {
        for (size_t p = 0; owned_ != 0 && p < member_.paramCount; ++p) {
            if (owned_ & (1u << p)) ::VariantClear(&values_[p]);
        }
    }
    CallArguments(const CallArguments&) = delete;
    CallArguments& operator=(const CallArguments&) = delete;

    // Whether the direct path takes the call's arguments in this form.
    static bool accepts(const Member& member, const DISPPARAMS* params);

    // Fails with the conversion's HRESULT, and `*argErr` the argument's index, when an
    // argument does not convert. In/out shorts go first, in the order of the arguments, as
    // the by-ref coercion takes them; then the others in parameter order, as the type
    // library's Invoke does.
    // With `hold`, nothing is borrowed from the caller's variables.
    HRESULT prepare(const DISPPARAMS& params, bool hold, UINT* argErr);

    VARIANTARG* values() { return values_; }

    // Stores each changed coerced short into the caller's variable.
    void writeBack();

private:
    HRESULT prepareInOutShort(VARIANTARG& arg, VARIANTARG& ready);
    HRESULT prepareValue(ParamKind kind, VARIANTARG& arg, VARIANTARG& ready, bool* owned);

    const Member& member_;
    bool hold_ = false;  // a conversion can run page code: copy, borrow nothing
    VARIANTARG values_[kMaxParams];
    uint32_t owned_ = 0;  // bit p: values_[p] holds a converted value of its own
    InOutShort shorts_[kMaxParams];
    size_t shortCount_ = 0;
};

bool CallArguments::accepts(const Member& member, const DISPPARAMS* params) {
    if (!params || params->cNamedArgs != 0 || params->cArgs != member.paramCount) return false;
    if (params->cArgs > 0 && !params->rgvarg) return false;
    for (size_t p = 0; p < member.paramCount; ++p) {
        if (member.params[p] != ParamKind::ShortInOut) continue;
        const VARIANTARG& arg = params->rgvarg[params->cArgs - 1 - p];
        if (!(V_VT(&arg) & VT_BYREF)) continue;
        const bool variable = V_VT(&arg) == (VT_BYREF | VT_VARIANT) && V_VARIANTREF(&arg);
        if (!variable && V_VT(&arg) != (VT_BYREF | VT_I2)) return false;
    }
    return true;
}

// True when `hr` failed, with `*argErr` (when given) then the failing argument's index.
bool failedAt(HRESULT hr, UINT index, UINT* argErr) {
    if (FAILED(hr) && argErr) *argErr = index;
    return FAILED(hr);
}

HRESULT CallArguments::prepare(const DISPPARAMS& params, bool hold, UINT* argErr) {
    const UINT count = params.cArgs;
    hold_ = hold;
    for (UINT i = 0; i < count; ++i) {
        const size_t p = count - 1 - i;
        if (member_.params[p] != ParamKind::ShortInOut) continue;
        HRESULT hr = prepareInOutShort(params.rgvarg[i], values_[p]);
        if (failedAt(hr, i, argErr)) return hr;
    }
    for (size_t p = 0; p < count; ++p) {
        const ParamKind kind = member_.params[p];
        if (kind == ParamKind::ShortInOut) continue;
        const UINT i = static_cast<UINT>(count - 1 - p);
        bool owned = false;
        HRESULT hr = prepareValue(kind, params.rgvarg[i], values_[p], &owned);
        if (owned) owned_ |= 1u << p;
        if (failedAt(hr, i, argErr)) return hr;
    }
    return S_OK;
}

HRESULT CallArguments::prepareInOutShort(VARIANTARG& arg, VARIANTARG& ready) {
    return shorts_[shortCount_++].bind(arg, hold_, &V_I2REF(&ready));
}

HRESULT CallArguments::prepareValue(ParamKind kind, VARIANTARG& arg, VARIANTARG& ready,
                                    bool* owned) {
    switch (kind) {
        case ParamKind::Short: return toShort(arg, &V_I2(&ready));
        case ParamKind::String: {
            const VARIANT* v = &arg;
            if (V_VT(v) == (VT_BYREF | VT_VARIANT) && V_VARIANTREF(v)) v = V_VARIANTREF(v);
            if (V_VT(v) == VT_BSTR && !hold_) {  // the caller's own string, only read by the member
                V_BSTR(&ready) = V_BSTR(v);
                return S_OK;
            }
            ::VariantInit(&ready);
            *owned = true;
            return ::VariantChangeType(&ready, &arg, 0, VT_BSTR);
        }
        case ParamKind::Variant:
            if (V_VT(&arg) == VT_VARIANT) {  // not a value's type: handed on as it came
                ready = arg;
                return S_OK;
            }
            ::VariantInit(&ready);
            *owned = true;
            return ::VariantCopy(&ready, &arg);
        case ParamKind::ShortInOut: break;
    }
    return E_UNEXPECTED;
}

void CallArguments::writeBack() {
    for (size_t s = 0; s < shortCount_; ++s) shorts_[s].writeBack();
    shortCount_ = 0;
}

// What the type library's Invoke reports for a member that failed: its code, and what the
// thread's error info says.
void fillException(EXCEPINFO* exception, HRESULT code) {
    exception->scode = code;
    win32::ComPtr<IErrorInfo> info;
    if (::GetErrorInfo(0, info.put()) != S_OK || !info) return;
    info->GetDescription(&exception->bstrDescription);
    info->GetHelpFile(&exception->bstrHelpFile);
    info->GetSource(&exception->bstrSource);
    info->GetHelpContext(&exception->dwHelpContext);
}

}  // namespace

bool invokeDirect(const Member& member, IDispatch* object, WORD flags, DISPPARAMS* params,
                  bool callsBack, VARIANT* result, EXCEPINFO* exception, UINT* argErr,
                  HRESULT* hr) {
    if (!(flags & member.kind) || !CallArguments::accepts(member, params)) return false;

    CallArguments args(member);
    *hr = args.prepare(*params, callsBack, argErr);
    if (FAILED(*hr)) return true;

    VARIANT answer;
    V_VT(&answer) = VT_EMPTY;
    const HRESULT memberHr = member.call(object, args.values(), &answer);
    args.writeBack();
    if (FAILED(memberHr)) {
        if (exception) fillException(exception, memberHr);
        *hr = DISP_E_EXCEPTION;
        return true;
    }
    if (member.result != ResultKind::None) {
        if (result) {
            *result = answer;
        } else {
            ::VariantClear(&answer);
        }
    }
    *hr = S_OK;
    return true;
}

}  // namespace vantry::com
