// The binding to the real host library, loaded on first use and then kept for the life of
// the process, shared by every binding of the same file. A missing library or entry point
// raises the automation error on every call that needs it; a later call tries again.
#pragma once

#include <cstddef>
#include <string>

#include "automation/BStr.h"
#include "hostlink/HostLink.h"

namespace vantry {

class ProcessLibrary;

class LoadedHostLink : public HostLink {
public:
    // `library` is the file to load: a bare name goes through the normal search path.
    explicit LoadedHostLink(std::string library);
    ~LoadedHostLink() override;

    VANTRY_HOST_ENTRIES(VANTRY_HOST_OVERRIDE)

    // Index of an entry point in the resolved table.
    enum Entry : size_t {
#define VANTRY_HOST_INDEX(name, params, args, node) e##name,
        VANTRY_HOST_ENTRIES(VANTRY_HOST_INDEX)
#undef VANTRY_HOST_INDEX
            eEntryCount
    };

private:
    void* resolve(Entry entry);
    BStr notFoundText() const;

    std::string library_;
    const ProcessLibrary* loaded_ = nullptr;  // the process's copy, once it has been found
};

}  // namespace vantry
