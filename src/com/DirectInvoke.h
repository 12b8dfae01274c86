// IDispatch::Invoke of one table member without the type library, for the calls scripts
// make: arguments by position, exactly as many as the member has. It converts them as the
// type library's Invoke does (in/out shorts as the by-ref coercion does), calls the member
// through the virtual table, and reports a failed member as DISP_E_EXCEPTION with the
// EXCEPINFO filled from the thread's error info. As on Windows, an argument that does not
// convert is named in `*argErr`, and a failed member gives no result.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include "com/MemberTable.h"

namespace vantry::com {

// False, having touched nothing, for a call of any other form (named arguments, another
// number of arguments, flags that do not name the member's kind, a typed reference other than
// a short's for an in/out short): the caller hands those to the type library's Invoke.
// Otherwise true, with the call's HRESULT in `*hr`. `params` passed checkInvokeArguments(),
// which told `callsBack`.
bool invokeDirect(const Member& member, IDispatch* object, WORD flags, DISPPARAMS* params,
                  bool callsBack, VARIANT* result, EXCEPINFO* exception, UINT* argErr, HRESULT* hr);

}  // namespace vantry::com
