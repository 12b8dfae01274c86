/*
 * Picks one of two static factories by class id and lets its stored creator function make the
 * object. Factory references and server locks both go into the module's user count, so each AddRef
 * or lock must be matched by its Release or unlock before the module can count as unused.
 */
#include "com/ClassFactory.h"

#include "com/ComModule.h"
#include "com/DBInterfaceObject.h"
#include "com/ErrorInfo.h"
#include "com/ZelvanInfoObject.h"

namespace vantry::com {
namespace {

ClassFactory dbInterfaceFactory(&createObject<DBInterfaceObject>);
ClassFactory zelvanInfoFactory(&createObject<ZelvanInfoObject>);

}  // namespace

HRESULT ClassFactory::QueryInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!::IsEqualGUID(riid, IID_IUnknown) && !::IsEqualGUID(riid, IID_IClassFactory))
        return E_NOINTERFACE;
    *object = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
}

ULONG ClassFactory::AddRef() {
    moduleAddRef();
    // A fixed number, as is the 1 from Release: neither reports how many references exist, and
    // Release deletes nothing.
    return 2;  // static object: the count lives with the module
}

ULONG ClassFactory::Release() {
    moduleRelease();
    return 1;
}

HRESULT ClassFactory::CreateInstance(IUnknown* outer, REFIID riid, void** object) {
    try {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        // The caller's reference comes from the creator; the factory keeps no pointer to the new
        // object.
        return create_(riid, object);
    } catch (...) {
        // No C++ exception may cross the COM boundary, so it leaves as an HRESULT.
        return failWithErrorInfo(L"Vantry", IID_IClassFactory);
    }
}

HRESULT ClassFactory::LockServer(BOOL lock) {
    if (lock)
        moduleAddRef();
    else
        moduleRelease();
    return S_OK;
}

ClassFactory* factoryFor(REFCLSID clsid) {
    if (::IsEqualGUID(clsid, CLSID_DBInterface)) return &dbInterfaceFactory;
    if (::IsEqualGUID(clsid, CLSID_ZelvanInfo)) return &zelvanInfoFactory;
    return nullptr;
}

}  // namespace vantry::com
