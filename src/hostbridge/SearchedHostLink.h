// The host library as the bridge finds it: beside the bridge first, then beside the 32-bit
// Vantry.dll of the installation (the folder above the bridge's x64\, when it holds one), then
// in the worker program's folder, then in the standard search order (the system folders, the
// current folder, PATH). Looked for on the first call that needs it; while it cannot be found,
// every call raises "File not found: hostlink (...)", the 53 error of a 32-bit process, naming the
// places, and a later call looks again.
#pragma once

#include <memory>
#include <string>

#include "hostlink/HostLink.h"

namespace vantry::hostbridge {

class SearchedHostLink : public ForwardingHostLink {
public:
    // `workerFolder`: the folder of the program that started the bridge.
    explicit SearchedHostLink(std::wstring workerFolder);

    // An export of the library by name (loaded first, as for a host call); null when it has
    // none.
    void* symbol(const char* name);

protected:
    HostLink& route(const char* entry, int32_t node) override;

private:
    std::wstring workerFolder_;
    std::unique_ptr<HostLink> library_;
    std::wstring loadedPath_;  // the name or path the library was loaded by
    void* module_ = nullptr;   // the library, once an export was asked for
};

}  // namespace vantry::hostbridge
