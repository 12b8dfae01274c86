#include "surrogate/ObjectApartment.h"

#include <objbase.h>

#include <memory>
#include <new>
#include <thread>

namespace vantry::surrogate {
namespace {

using win32::ComPtr;
using win32::UniqueHandle;

// How often the apartment looks whether its object still has a user besides itself.
constexpr DWORD kCheckMilliseconds = 500;

// What the creating thread and the apartment's thread hand each other.
struct Creation {
    const VantryClass* vantryClass = nullptr;
    IID riid{};
    UniqueHandle ready{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    HRESULT result = E_UNEXPECTED;
    IStream* marshaled = nullptr;  // the object for the creating thread, when result is S_OK
};

// The one reference the apartment keeps; anyone else's comes through the object's stub.
bool onlyOursLeft(IUnknown* object) {
    object->AddRef();
    return object->Release() == 1;  // Vantry.dll's objects report their exact count
}

// Runs the thread's messages until the object is left to us alone or `client` ends.
void serve(IUnknown* object, HANDLE client) {
    bool disconnected = false;
    for (;;) {
        const DWORD handles = (client && !disconnected) ? 1 : 0;
        DWORD woke = ::MsgWaitForMultipleObjectsEx(handles, &client, kCheckMilliseconds,
                                                   QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (handles && woke == WAIT_OBJECT_0) {
            // Its creator is gone without releasing it: drop what its references held.
            ::CoDisconnectObject(object, 0);
            disconnected = true;
        }
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        if (onlyOursLeft(object)) return;
    }
}

void apartmentThread(std::shared_ptr<Creation> creation, UniqueHandle client,
                     ServerLifetime* lifetime) {
    HRESULT hr = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (SUCCEEDED(hr)) {
        ComPtr<IUnknown> object;
        {
            ComPtr<IClassFactory> factory;
            hr = creation->vantryClass->factory(factory);
            if (SUCCEEDED(hr))
                hr = factory->CreateInstance(nullptr, IID_IUnknown, object.put_void());
        }
        if (SUCCEEDED(hr))
            hr = ::CoMarshalInterThreadInterfaceInStream(creation->riid, object.get(),
                                                         &creation->marshaled);
        creation->result = hr;
        ::SetEvent(creation->ready.get());
        if (SUCCEEDED(hr)) serve(object.get(), client.get());
        object.reset();  // the object ends on its own thread, as it began
        ::CoUninitialize();
    } else {
        creation->result = hr;
        ::SetEvent(creation->ready.get());
    }
    lifetime->userEnded();
}

}  // namespace

HRESULT createInOwnApartment(const VantryClass& vantryClass, REFIID riid, UniqueHandle client,
                             ServerLifetime& lifetime, void** object) {
    auto creation = std::make_shared<Creation>();
    if (!creation->ready) return E_OUTOFMEMORY;
    creation->vantryClass = &vantryClass;
    creation->riid = riid;
    lifetime.userStarted();
    try {
        std::thread(apartmentThread, creation, std::move(client), &lifetime).detach();
    } catch (...) {
        lifetime.userEnded();
        return E_OUTOFMEMORY;
    }
    ::WaitForSingleObject(creation->ready.get(), INFINITE);
    if (FAILED(creation->result)) return creation->result;
    return ::CoGetInterfaceAndReleaseStream(creation->marshaled, riid, object);
}

}  // namespace vantry::surrogate
