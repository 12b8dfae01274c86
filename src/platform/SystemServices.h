// This platform's bindings of the identity and directory services; defaultPlatform() fills
// a Platform with them. Each call gives fresh objects: nothing is shared between callers.
#pragma once

#include <memory>

#include "platform/FaultEvents.h"
#include "platform/Platform.h"

namespace vantry {

// The host library: loaded into the process (Linux, 32-bit Windows), or in a 64-bit Windows
// process reached through the host bridge, since the real library is 32-bit only.
std::shared_ptr<HostLink> systemHostLink();
// Windows: the real narrow registry functions. Linux: an in-memory registry holding this
// machine's active computer name (from gethostname).
std::shared_ptr<RegistryApi> systemRegistry();
// Windows: CoGetObject on the path, properties through IDispatch by name. Linux: an empty
// in-memory metabase, so that every path fails to bind.
std::shared_ptr<Metabase> systemMetabase();
// Windows: the thread token functions. Linux: a per-thread impersonation slot.
std::shared_ptr<ThreadSecurity> systemThreadSecurity();
// Windows: CoCreateInstance of the directory client's class. Linux: an empty registry of
// in-process directory clients, so that creation fails.
std::shared_ptr<DirectoryClientFactory> systemDirectoryClients();
// Windows: events of source Vantry in the Application log. Linux: writes nothing.
std::shared_ptr<FaultLog> systemFaultLog();

}  // namespace vantry
