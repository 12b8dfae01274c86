#include "platform/HostCallTraceFile.h"
#include "platform/Platform.h"
#include "platform/SystemServices.h"

namespace vantry {

Platform defaultPlatform() {
    Platform platform;
    platform.host = systemHostLink();
    platform.timers = threadTimerFactory();
    platform.events = threadEventPump();
    platform.registry = systemRegistry();
    platform.metabase = systemMetabase();
    platform.security = systemThreadSecurity();
    platform.directory = systemDirectoryClients();
    platform.trace = processHostCallTrace();
    platform.counters = processLiveCounters();
    return platform;
}

}  // namespace vantry
