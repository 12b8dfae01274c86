// Linux: no web server configuration store; an empty in-memory metabase binds nothing.
#include "platform/InMemoryServices.h"
#include "platform/SystemServices.h"

namespace vantry {

std::shared_ptr<Metabase> systemMetabase() { return std::make_shared<InMemoryMetabase>(); }

}  // namespace vantry
