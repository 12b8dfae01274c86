// Linux: directory clients are classes that the host program registers in process; none
// is registered here, so creating the client fails.
#include "platform/InMemoryServices.h"
#include "platform/SystemServices.h"

namespace vantry {

std::shared_ptr<DirectoryClientFactory> systemDirectoryClients() {
    return std::make_shared<InProcessDirectoryClients>();
}

}  // namespace vantry
