/*
 * Chooses the host link at compile time: 64-bit builds get the bridged one, others one constructed
 * from the host library's name.
 */
#include "platform/DynamicLibrary.h"
#include "platform/LoadedHostLink.h"
#include "platform/SystemServices.h"
#include "platform/win32/BridgedHostLink.h"

namespace vantry {

std::shared_ptr<HostLink> systemHostLink() {
#ifdef _WIN64
    return std::make_shared<BridgedHostLink>();
#else
    return std::make_shared<LoadedHostLink>(hostLibraryName());
#endif
}

}  // namespace vantry
