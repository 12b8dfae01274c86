/*
 * Passes each creation on to createInOwnApartment with the class, the calling process and the
 * lifetime, and counts COM's server locks as users of that same lifetime.
 */
#include "surrogate/SurrogateFactory.h"

#include "surrogate/ClientProcess.h"
#include "surrogate/ObjectApartment.h"

namespace vantry::surrogate {

HRESULT SurrogateFactory::QueryInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!::IsEqualGUID(riid, IID_IUnknown) && !::IsEqualGUID(riid, IID_IClassFactory))
        return E_NOINTERFACE;
    *object = static_cast<IClassFactory*>(this);
    return S_OK;
}

HRESULT SurrogateFactory::CreateInstance(IUnknown* outer, REFIID riid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    return createInOwnApartment(class_, riid, callingProcess(), lifetime_, object);
}

// Calls must balance: each lock is one user that keeps the process running until its unlock.
HRESULT SurrogateFactory::LockServer(BOOL lock) {
    if (lock)
        lifetime_.userStarted();
    else
        lifetime_.userEnded();
    return S_OK;
}

}  // namespace vantry::surrogate
