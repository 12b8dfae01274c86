// The smallest in-process automation class there is: one object with IDispatch that answers
// no names, a static class factory, and the registration a component makes (ProgID, CLSID,
// InprocServer32 with ThreadingModel=Apartment, CurVer). The benchmark activates it beside
// Vantry.DBInterface, the same way, as the COM runtime's own floor.
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

#include <atomic>
#include <new>
#include <string>

#include "MinimalClass.h"

namespace {

// Live Minimal objects, references held on the factory and server locks all add to this one count,
// so DllCanUnloadNow has a single number to test.
std::atomic<long> users{0};
// Needed for registration: with a null module GetModuleFileNameW would give the path of the host
// executable, not of this DLL.
HINSTANCE self = nullptr;

class Minimal final : public IDispatch {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (!::IsEqualGUID(riid, IID_IUnknown) && !::IsEqualGUID(riid, IID_IDispatch)) return E_NOINTERFACE;
        *object = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs_); }
    ULONG STDMETHODCALLTYPE Release() override {
        const long left = --refs_;
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (!count) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return DISP_E_BADINDEX; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return DISP_E_MEMBERNOTFOUND;
    }
    Minimal() { ++users; }
    ~Minimal() { --users; }

private:
    // Starts at one for the creator; CreateInstance gives that reference up.
    std::atomic<long> refs_{1};
};

class Factory final : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (!::IsEqualGUID(riid, IID_IUnknown) && !::IsEqualGUID(riid, IID_IClassFactory)) return E_NOINTERFACE;
        *object = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    // The factory is a static object that no count deletes, so a reference only moves the module's
    // count. The comma operator then yields a fixed number, as COM callers may not rely on the
    // returned value.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++users, 2; }
    ULONG STDMETHODCALLTYPE Release() override { return --users, 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        // Minimal has no outer object to pass its IUnknown calls to, so it can't be aggregated.
        if (outer) return CLASS_E_NOAGGREGATION;
        Minimal* made = new (std::nothrow) Minimal();
        if (!made) return E_OUTOFMEMORY;
        // On success the count goes 1, 2, then 1 after the Release below, leaving the client as
        // sole owner. For an unsupported riid it goes from 1 to 0, which deletes the object, and
        // *object stays null.
        const HRESULT hr = made->QueryInterface(riid, object);
        made->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
        lock ? ++users : --users;
        return S_OK;
    }
};

Factory factory;

std::wstring guidText(REFGUID guid) {
    // A GUID in braces takes 38 characters and a terminator, so 40 is enough.
    wchar_t text[40] = {};
    ::StringFromGUID2(guid, text, 40);
    return text;
}

// Creates the key with any missing parents, or opens it if it exists, so the callers need no
// parent-first order and registering again overwrites the values.
bool setValue(const std::wstring& key, const wchar_t* name, const std::wstring& value) {
    HKEY opened = nullptr;
    if (::RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &opened, nullptr) !=
        ERROR_SUCCESS)
        return false;
    // The size is in bytes and includes the terminator: "Apartment" gives (9 + 1) * 2 = 20.
    const LONG rc = ::RegSetValueExW(opened, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                     static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    ::RegCloseKey(opened);
    return rc == ERROR_SUCCESS;
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) self = instance;
    return TRUE;
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!::IsEqualGUID(clsid, vantry::bench::CLSID_MinimalClass)) return CLASS_E_CLASSNOTAVAILABLE;
    // A successful query takes a reference, which raises users and keeps the DLL loaded while the
    // client holds the factory.
    return factory.QueryInterface(riid, object);
}

STDAPI DllCanUnloadNow() { return users.load() ? S_FALSE : S_OK; }

STDAPI DllRegisterServer() {
    wchar_t path[MAX_PATH] = {};
    if (!::GetModuleFileNameW(self, path, MAX_PATH)) return HRESULT_FROM_WIN32(::GetLastError());
    const std::wstring clsid = guidText(vantry::bench::CLSID_MinimalClass), key = L"CLSID\\" + clsid;
    const std::wstring progId = vantry::bench::kMinimalProgId, versioned = progId + L".1";
    // The chain stops at the first value that can't be written; those already written stay. The
    // versioned name is "VantryBench.Minimal.1", and CurVer leads to it from the plain one.
    const bool ok = setValue(key, L"", progId) && setValue(key + L"\\InprocServer32", L"", path) &&
                    setValue(key + L"\\InprocServer32", L"ThreadingModel", L"Apartment") &&
                    setValue(key + L"\\ProgID", L"", versioned) &&
                    setValue(key + L"\\VersionIndependentProgID", L"", progId) && setValue(versioned, L"", progId) &&
                    setValue(versioned + L"\\CLSID", L"", clsid) && setValue(progId, L"", progId) &&
                    setValue(progId + L"\\CLSID", L"", clsid) && setValue(progId + L"\\CurVer", L"", versioned);
    return ok ? S_OK : E_FAIL;
}
