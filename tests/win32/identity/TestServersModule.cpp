// The DLL's COM entry points: each class object comes from the server that owns the class.
#include "TestServerLog.h"

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid,
                                                                          void** out) {
    bool handled = false;
    HRESULT status = testservers::directoryClassObject(clsid, iid, out, &handled);
    if (handled) return status;
    status = testservers::metabaseClassObject(clsid, iid, out, &handled);
    if (handled) return status;
    *out = nullptr;
    return CLASS_E_CLASSNOTAVAILABLE;
}

// The servers' objects live in static storage: the DLL stays loaded for the process.
extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllCanUnloadNow() { return S_FALSE; }
