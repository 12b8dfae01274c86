// Linux: there is no administrator's key to switch the trace on; it stays off.
#include <chrono>

#include "platform/HostCallTraceFile.h"

namespace vantry {
namespace {

struct OffTrace : HostCallTrace {
    int64_t nowMicroseconds() const override {
        return std::chrono::duration_cast<std::chrono::microseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    void hostCall(const HostCallLine&) noexcept override {}
    void automationError(const char*, int32_t, const std::u16string&) noexcept override {}
};

}  // namespace

std::shared_ptr<HostCallTrace> processHostCallTrace() {
    static const std::shared_ptr<HostCallTrace> trace = std::make_shared<OffTrace>();
    return trace;
}

}  // namespace vantry
