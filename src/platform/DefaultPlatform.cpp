#include "hostlink/LoadedHostLink.h"
#include "platform/DynamicLibrary.h"
#include "platform/Platform.h"

namespace vantry {

Platform defaultPlatform() {
    Platform platform;
    platform.host = std::make_shared<LoadedHostLink>(hostLibraryName());
    platform.timers = threadTimerFactory();
    platform.events = threadEventPump();
    return platform;
}

}  // namespace vantry
