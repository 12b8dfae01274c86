// VantryHost.exe: the 32-bit surrogate process that serves Vantry.dll's classes to 64-bit
// processes, which cannot load a 32-bit DLL. COM starts it through the classes' AppID
// (DllSurrogate). It registers both class objects for multiple use from its multithreaded
// apartment, so that every client's creations come to this one process, and leaves a few
// seconds after its last object is gone. Its command line is COM's and is not needed.
#include <windows.h>
#include <objbase.h>

#include <memory>
#include <vector>

#include "Vantry_h.h"
#include "surrogate/ServerLifetime.h"
#include "surrogate/SurrogateFactory.h"
#include "surrogate/VantryClasses.h"

namespace vantry::surrogate {
namespace {

constexpr DWORD kLingerMilliseconds = 5000;

// A class object registered with COM for the scope.
class ClassRegistration {
public:
    ClassRegistration(REFCLSID clsid, IClassFactory* factory) {
        hr_ = ::CoRegisterClassObject(clsid, factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE,
                                      &cookie_);
    }
    ~ClassRegistration() {
        if (SUCCEEDED(hr_)) ::CoRevokeClassObject(cookie_);
    }
    ClassRegistration(const ClassRegistration&) = delete;
    ClassRegistration& operator=(const ClassRegistration&) = delete;
    HRESULT result() const { return hr_; }

private:
    HRESULT hr_ = E_UNEXPECTED;
    DWORD cookie_ = 0;
};

int serve() {
    ServerLifetime lifetime(kLingerMilliseconds);
    const VantryClass dbInterface(CLSID_DBInterface), zelvanInfo(CLSID_ZelvanInfo);
    SurrogateFactory dbInterfaceFactory(dbInterface, lifetime),
        zelvanInfoFactory(zelvanInfo, lifetime);
    {
        ClassRegistration first(CLSID_DBInterface, &dbInterfaceFactory);
        ClassRegistration second(CLSID_ZelvanInfo, &zelvanInfoFactory);
        if (FAILED(first.result()) || FAILED(second.result())) return 2;
        lifetime.waitUntilIdle();
    }
    // Revoked: new creations go to a new process; the ones that came meanwhile finish here.
    lifetime.waitUntilEmpty();
    return 0;
}

}  // namespace
}  // namespace vantry::surrogate

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    if (FAILED(::CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return 1;
    int code = 1;
    try {
        code = vantry::surrogate::serve();
    } catch (...) {
        code = 1;  // Vantry.dll is not registered or cannot be loaded
    }
    ::CoUninitialize();
    return code;
}
