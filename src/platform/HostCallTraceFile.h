// The process's trace of host calls, switched by the administrator's registry values
// (HKLM\Software\Vantry: TraceFolder, TraceMaxMB) and written to
// <TraceFolder>\Vantry-<program>-<pid>.log. Windows watches the key from a thread of its own;
// Linux has no such key, and its trace stays off.
#pragma once

#include <memory>

#include "hostlink/HostCallTrace.h"

namespace vantry {

// The one trace of the process, started on first use.
std::shared_ptr<HostCallTrace> processHostCallTrace();

}  // namespace vantry
