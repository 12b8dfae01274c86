// What both automation classes share: reference counting, QueryInterface, IDispatch, and
// ISupportErrorInfo for their default interface.
//
// IDispatch answers from the interface's member table: names that are plain ASCII by a
// case-folded lookup, and calls of the form scripts make directly through the virtual table.
// Script engines look a member's name up and invoke it on every call, and the type library's
// comparisons and Invoke cost many times the member itself. Every other name and call form
// goes to the type library's ITypeInfo as before, once CallChecks has found nothing in it
// that would be read through a bad pointer.
//
// `Traits` names the class: `static const IID& iid()` (its default interface),
// `static constexpr const wchar_t* progId` (the source of its error infos) and
// `static const MemberTable& members()`.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include "com/ByRefShortArguments.h"
#include "com/CallChecks.h"
#include "com/ComModule.h"
#include "com/ComValues.h"
#include "com/DirectInvoke.h"
#include "com/ErrorInfo.h"
#include "com/MemberTable.h"
#include "com/TypeLibrary.h"

namespace vantry::com {

template <typename Interface, typename Traits>
class AutomationObject : public Interface, public ISupportErrorInfo {
public:
    AutomationObject() : types_(interfaceTypes(Traits::iid())), members_(Traits::members()) {
        moduleAddRef();
    }
    virtual ~AutomationObject() { moduleRelease(); }
    AutomationObject(const AutomationObject&) = delete;
    AutomationObject& operator=(const AutomationObject&) = delete;

    // ---- IUnknown ----
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (::IsEqualGUID(riid, IID_IUnknown) || ::IsEqualGUID(riid, IID_IDispatch) ||
            ::IsEqualGUID(riid, Traits::iid())) {
            *object = static_cast<Interface*>(this);
        } else if (::IsEqualGUID(riid, IID_ISupportErrorInfo)) {
            *object = static_cast<ISupportErrorInfo*>(this);
        } else {
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override {
        return static_cast<ULONG>(::InterlockedIncrement(&refs_));
    }
    ULONG STDMETHODCALLTYPE Release() override {
        LONG left = ::InterlockedDecrement(&refs_);
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }

    // ---- IDispatch ----
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        return guarded([&] {
            requireOut(count);
            *count = 1;
        });
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID, ITypeInfo** info) override {
        try {
            requireOut(info);
            *info = nullptr;
            if (index != 0) return DISP_E_BADINDEX;
            *info = types_.dispatch.get();
            (*info)->AddRef();
            return S_OK;
        } catch (...) {
            return fail();
        }
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID,
                                            DISPID* ids) override {
        try {
            if (!::IsEqualGUID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
            if (HRESULT hr = checkNameLookup(names, count, ids); FAILED(hr)) return hr;
            if (count == 1 && members_.findName(names[0], &ids[0])) return S_OK;
            return ::DispGetIDsOfNames(types_.vtable.get(), names, count, ids);
        } catch (...) {
            return fail();
        }
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID riid, LCID, WORD flags,
                                     DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                     UINT* argErr) override {
        try {
            if (!::IsEqualGUID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
            bool callsBack = false;
            HRESULT hr = checkInvokeArguments(params, argErr, &callsBack);
            if (FAILED(hr)) return hr;
            const Member* entry = members_.find(member);
            if (entry && invokeDirect(*entry, static_cast<Interface*>(this), flags, params,
                                      callsBack, result, exception, argErr, &hr))
                return hr;
            return invokeThroughTypeLibrary(member, flags, params, result, exception, argErr);
        } catch (...) {
            return fail();
        }
    }

    // The type library's Invoke, with in/out shorts that accept a script's values: what
    // Invoke hands every call form the direct path does not take, and what the direct path
    // is tested against. Coercing a short can run page code (an object's default property),
    // so a call whose flags do not name the member, which the type library refuses, goes to
    // it uncoerced.
    HRESULT invokeThroughTypeLibrary(DISPID member, WORD flags, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO* exception, UINT* argErr) {
        try {
            ByRefShortArguments shorts;
            DISPPARAMS* forwarded = params;
            auto byRef = types_.byRefShorts.find(member);
            const Member* entry = members_.find(member);
            const bool named = !entry || (flags & entry->kind);
            if (params && named && byRef != types_.byRefShorts.end()) {
                HRESULT hr = shorts.prepare(*params, byRef->second, argErr);
                if (FAILED(hr)) return hr;
                forwarded = shorts.params();
            }
            HRESULT hr = types_.vtable->Invoke(static_cast<Interface*>(this), member, flags,
                                               forwarded, result, exception, argErr);
            shorts.writeBack();
            return hr;
        } catch (...) {
            return fail();
        }
    }

    // ---- ISupportErrorInfo ----
    HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID riid) override {
        return ::IsEqualGUID(riid, Traits::iid()) ? S_OK : S_FALSE;
    }

protected:
    // The catch block of every member: the current exception as HRESULT and IErrorInfo.
    // `member` names the member in a fault's event; by default the calling method's name.
    static HRESULT fail(const char* member = __builtin_FUNCTION()) noexcept {
        return failMember(Traits::progId, Traits::iid(), member);
    }

    // A member's body; what it throws becomes the member's HRESULT and error info.
    template <typename Body>
    static HRESULT guarded(Body&& body, const char* member = __builtin_FUNCTION()) noexcept {
        try {
            body();
            return S_OK;
        } catch (...) {
            return fail(member);
        }
    }

    // A member with an [out, retval] parameter: the pointer checked first, then the core's
    // answer stored in it.
    template <typename Out, typename Answer>
    static HRESULT answer(Out* result, Answer&& core,
                          const char* member = __builtin_FUNCTION()) noexcept {
        return guarded(
            [&] {
                requireOut(result);
                putResult(result, core());
            },
            member);
    }

private:
    LONG refs_ = 1;  // the creator's reference
    const InterfaceTypes& types_;
    const MemberTable& members_;
};

// Creates an object of `Object` and hands out its `riid` interface; the class factories'
// CreateInstance.
template <typename Object>
HRESULT createObject(REFIID riid, void** object) {
    try {
        requireOut(object);
        *object = nullptr;
        Object* created = new Object();
        HRESULT hr = created->QueryInterface(riid, object);
        created->Release();
        return hr;
    } catch (...) {
        return failWithErrorInfo(Object::Traits::progId, Object::Traits::iid(), "CreateInstance");
    }
}

}  // namespace vantry::com
