// The one boundary between C++ exceptions and COM results: every COM method of this DLL
// ends in `catch (...) { return failMember(...); }` or, outside the automation members,
// `catch (...) { return failWithErrorInfo(...); }`.
#pragma once

#include <windows.h>

namespace vantry::com {

// For an automation member: turns the exception being handled into its HRESULT, in the one
// family that scripts test by Err.Number (an out-of-memory fault is 0x800A0007 "Out of
// memory", any other unforeseen one 0x800A0033 "Internal error"), and posts an IErrorInfo
// with its description, `source` (the ProgID) and `iid`. Only call it inside a catch block.
// A fault the page cannot fix itself is also reported as an event naming `member`.
HRESULT failMember(const wchar_t* source, REFIID iid, const char* member) noexcept;

// The same for the factories and the registration entry points, whose callers expect COM's
// own codes: E_OUTOFMEMORY, E_UNEXPECTED, or the code of the AutomationError thrown.
HRESULT failWithErrorInfo(const wchar_t* source, REFIID iid,
                          const char* member = __builtin_FUNCTION()) noexcept;

// Reports the exception being handled as a failed registration (inside a catch block).
void reportRegistrationFault(const char* member) noexcept;

// The thread's last Win32 error as an HRESULT; a failure even when no error was recorded.
HRESULT lastErrorAsHResult();

// Raises an invalid-pointer fault for a null out parameter: E_POINTER, COM's answer to a
// client that passed no place for a result (a script host always passes one).
void requireOut(const void* out);

}  // namespace vantry::com
