// Linux: threads carry no impersonation of their own; a per-thread slot stands for it.
#include "platform/InMemoryServices.h"
#include "platform/SystemServices.h"

namespace vantry {

std::shared_ptr<ThreadSecurity> systemThreadSecurity() {
    return std::make_shared<ThreadImpersonation>();
}

}  // namespace vantry
