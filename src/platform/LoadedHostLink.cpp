#include "platform/LoadedHostLink.h"

#include <type_traits>
#include <utility>

#include "automation/AutomationError.h"
#include "hostlink/HostFaults.h"
#include "hostlink/hostlink.h"
#include "platform/DynamicLibrary.h"
#include "platform/ProcessLibrary.h"

namespace vantry {

namespace {

constexpr const char* kEntryNames[] = {
#define VANTRY_HOST_NAME(name, params, args, node) #name,
    VANTRY_HOST_ENTRIES(VANTRY_HOST_NAME)
#undef VANTRY_HOST_NAME
};
static_assert(sizeof kEntryNames / sizeof kEntryNames[0] == LoadedHostLink::eEntryCount);

// Every row of the list has exactly the parameters of the library's own declaration: the
// calls below cast the resolved address to that declaration's type.
#define VANTRY_HOST_MATCHES(name, params, args, node)                                \
    static_assert(std::is_same_v<decltype(&::name), int16_t(HOSTLINK_CALL*) params>, \
                  #name " differs from its declaration in hostlink.h");
VANTRY_HOST_ENTRIES(VANTRY_HOST_MATCHES)
#undef VANTRY_HOST_MATCHES

}  // namespace

// "File not found: hostlink", and where it was looked for when the platform can say.
BStr LoadedHostLink::notFoundText() const {
    BStr text = ascii("File not found: hostlink");
    const BStr places = DynamicLibrary::searchedPlaces(library_);
    if (!places.empty()) text += u" (looked for " + places + u")";
    return text;
}

LoadedHostLink::LoadedHostLink(std::string library) : library_(std::move(library)) {}

LoadedHostLink::~LoadedHostLink() = default;

void* LoadedHostLink::resolve(Entry entry) {
    if (!loaded_) {
        loaded_ = ProcessLibrary::load(library_, kEntryNames, eEntryCount);
        if (!loaded_) throw AutomationError(hresult::FileNotFound, notFoundText());
    }
    void* address = loaded_->entry(entry);
    if (!address) throw missingEntryError(kEntryNames[entry]);
    return address;
}

#define VANTRY_HOST_CALL(name, params, args, node)                         \
    int16_t LoadedHostLink::name params {                                  \
        return reinterpret_cast<decltype(&::name)>(resolve(e##name)) args; \
    }
VANTRY_HOST_ENTRIES(VANTRY_HOST_CALL)
#undef VANTRY_HOST_CALL

}  // namespace vantry
