// What the client suite needs to talk to Vantry.dll as a script or a C++ client would.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <string>
#include <vector>

#include "ComClientKit.h"
#include "LoadedModules.h"
#include "Vantry_h.h"
#include "platform/win32/WinHandles.h"

namespace vantry::comtest {

using win32::ComPtr;
using win32::UniqueBstr;
using win32::UniqueVariant;

using comkit::bstr;
using comkit::byRefShortArg;
using comkit::nullArg;
using comkit::refVariantArg;
using comkit::shortArg;
using comkit::stringArg;
using comkit::text;
using comkit::VantryDll;

// The DLL under test, loaded on first use and held for the life of the process.
VantryDll& vantryDll();

// A dispatch call's outcome: the HRESULT, the result and what the exception said.
struct DispatchResult {
    HRESULT hr = E_FAIL;
    UniqueVariant value;
    HRESULT scode = S_OK;
    std::wstring description;
    std::wstring source;
    UINT argErr = static_cast<UINT>(-1);
};

// Calls `id` with `args` in parameter order, the way a script does (method and property
// get both allowed). The arguments stay the caller's: by-reference ones are written through.
DispatchResult invoke(IDispatch* object, DISPID id, std::vector<VARIANT> args);

// The dispatch id of a member, looked up by name.
DISPID dispidOf(IDispatch* object, const wchar_t* name);

// The thread's error info, as GetErrorInfo hands it over (and clears it).
struct ErrorInfo {
    bool present = false;
    std::wstring description, source;
    GUID guid{};
};
ErrorInfo takeErrorInfo();

}  // namespace vantry::comtest
