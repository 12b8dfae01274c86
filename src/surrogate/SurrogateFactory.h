// The class object that the surrogate registers for one of Vantry.dll's classes: each
// CreateInstance makes a new object in an apartment of its own. Registered for multiple
// use, so one surrogate process serves every client.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include "surrogate/ServerLifetime.h"
#include "surrogate/VantryClasses.h"

namespace vantry::surrogate {

class SurrogateFactory final : public IClassFactory {
public:
    SurrogateFactory(const VantryClass& vantryClass, ServerLifetime& lifetime)
        : class_(vantryClass), lifetime_(lifetime) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }  // lives as long as the server
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

private:
    const VantryClass& class_;
    ServerLifetime& lifetime_;
};

}  // namespace vantry::surrogate
