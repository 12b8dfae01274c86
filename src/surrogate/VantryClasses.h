// Vantry.dll's classes as the surrogate serves them: each loaded from the DLL that its
// registration names (InprocServer32), as COM loads a DLL into a surrogate.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <string>

#include "platform/win32/WinHandles.h"

namespace vantry::surrogate {

class VantryClass {
public:
    // Loads the DLL registered for `clsid`; throws std::runtime_error when it cannot.
    explicit VantryClass(REFCLSID clsid);

    const CLSID& clsid() const { return clsid_; }
    // The DLL's own class factory (DllGetClassObject), for the calling apartment.
    HRESULT factory(win32::ComPtr<IClassFactory>& factory) const;

private:
    using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);

    CLSID clsid_;
    win32::UniqueLibrary module_;
    GetClassObject getClassObject_ = nullptr;
};

}  // namespace vantry::surrogate
