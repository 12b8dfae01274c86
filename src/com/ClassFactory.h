// The class factory of one automation class: each CreateInstance makes a new, independent
// object; aggregation is refused. Factories are static: a reference to one keeps the module.
#pragma once

#include <windows.h>
#include <unknwn.h>

namespace vantry::com {

class ClassFactory final : public IClassFactory {
public:
    using Creator = HRESULT (*)(REFIID riid, void** object);
    constexpr explicit ClassFactory(Creator create) : create_(create) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

private:
    Creator create_;
};

// The factory for `clsid`, or null when this DLL does not serve that class.
ClassFactory* factoryFor(REFCLSID clsid);

}  // namespace vantry::com
