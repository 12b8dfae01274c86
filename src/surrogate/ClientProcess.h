// The process whose call is running on this thread, so that an object it created can be let
// go when it dies without releasing it (nothing else would ever release it).
#pragma once

#include <windows.h>

#include "platform/win32/WinHandles.h"

namespace vantry::surrogate {

// A handle that becomes signalled when the calling process ends; empty when the call did
// not come from a process on this machine or the system cannot tell which one it was.
win32::UniqueHandle callingProcess();

}  // namespace vantry::surrogate
