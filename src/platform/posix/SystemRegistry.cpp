// Linux: an in-memory registry that holds this machine's active computer name.
#include <unistd.h>

#include <climits>

#include "platform/InMemoryServices.h"
#include "platform/SystemServices.h"

namespace vantry {
namespace {

std::string hostName() {
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return std::string();
    return std::string(name);
}

}  // namespace

std::shared_ptr<RegistryApi> systemRegistry() { return makeMachineRegistry(hostName()); }

}  // namespace vantry
