/*
 * Linux: each call makes a new link to the library hostLibraryName() names.
 */
#include "platform/DynamicLibrary.h"
#include "platform/LoadedHostLink.h"
#include "platform/SystemServices.h"

namespace vantry {

std::shared_ptr<HostLink> systemHostLink() {
    return std::make_shared<LoadedHostLink>(hostLibraryName());
}

}  // namespace vantry
