// The one boundary between C++ exceptions and COM results: every COM method of this DLL
// ends in `catch (...) { return failWithErrorInfo(...); }`.
#pragma once

#include <windows.h>

namespace vantry::com {

// Turns the exception being handled into its HRESULT and posts an IErrorInfo with its
// description, `source` (the ProgID) and `iid`. Only call it inside a catch block.
HRESULT failWithErrorInfo(const wchar_t* source, REFIID iid) noexcept;

// The thread's last Win32 error as an HRESULT; a failure even when no error was recorded.
HRESULT lastErrorAsHResult();

// Raises an invalid-pointer fault for a null out parameter.
void requireOut(const void* out);

}  // namespace vantry::com
