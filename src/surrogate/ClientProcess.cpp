#include "surrogate/ClientProcess.h"

#include <rpc.h>
#include <rpcdcep.h>

namespace vantry::surrogate {

win32::UniqueHandle callingProcess() {
    unsigned long pid = 0;
    // Null: the binding of the call that this thread is serving.
    if (::I_RpcBindingInqLocalClientPID(nullptr, &pid) != RPC_S_OK || pid == 0 ||
        pid == ::GetCurrentProcessId())
        return win32::UniqueHandle();
    return win32::UniqueHandle(::OpenProcess(SYNCHRONIZE, FALSE, pid));
}

}  // namespace vantry::surrogate
