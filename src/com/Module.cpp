// The DLL's entry point and the class-object exports.
#include <windows.h>
#include <objbase.h>

#include "com/ClassFactory.h"
#include "com/ComModule.h"
#include "com/ErrorInfo.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        vantry::com::setModuleInstance(instance);
        // Thread notifications stay on: through them the runtime lets go of a thread's own
        // storage when it ends. (What a thread holds of Vantry's own, its timer window and
        // blocks, is let go by fiber-local slot callbacks.)
        // Retained in memory: objects' timer windows and cached type infos live in this
        // module, so once loaded it stays for the life of the process.
        HMODULE pinned = nullptr;
        ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                             reinterpret_cast<LPCWSTR>(&DllMain), &pinned);
    }
    return TRUE;
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* object) {
    try {
        if (!object) return E_POINTER;
        *object = nullptr;
        vantry::com::ClassFactory* factory = vantry::com::factoryFor(clsid);
        if (!factory) return CLASS_E_CLASSNOTAVAILABLE;
        return factory->QueryInterface(riid, object);
    } catch (...) {
        return vantry::com::failWithErrorInfo(L"Vantry", IID_IClassFactory);
    }
}

STDAPI DllCanUnloadNow() { return vantry::com::moduleInUse() ? S_FALSE : S_OK; }
