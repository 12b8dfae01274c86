// Linux: libvantry runs inside test and bench programs, which see every fault as the error it
// raises; no system log is written.
#include "platform/SystemServices.h"

namespace vantry {
namespace {

struct SilentFaultLog : FaultLog {
    void write(const FaultEvent&, uint32_t) noexcept override {}
};

}  // namespace

std::shared_ptr<FaultLog> systemFaultLog() { return std::make_shared<SilentFaultLog>(); }

}  // namespace vantry
