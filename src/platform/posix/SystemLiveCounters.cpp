// Linux: no other process reads them; the counters live in the process's memory.
#include "platform/Platform.h"

#include <unistd.h>

namespace vantry {

std::shared_ptr<LiveCounters> processLiveCounters() {
    static const std::shared_ptr<LiveCounters> counters = [] {
        auto made = std::make_shared<LiveCounters>();
        made->pid = static_cast<uint32_t>(::getpid());
        made->bits = sizeof(void*) * 8;
        return made;
    }();
    return counters;
}

}  // namespace vantry
