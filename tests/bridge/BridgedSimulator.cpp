// The simulated host's C entry points and its controls in a 64-bit test program, each made by
// the simulator that the process's host bridge has loaded: the test drives and reads the same
// plant that the component reaches through the bridge, as it does in-process in the 32-bit
// tree. Linked in place of the simulator library by the 64-bit integration and road suites.
#include "hostsim.h"

#include <tuple>

#include "hostlink/CallFrame.h"
#include "hostbridge/SimulatorControls.h"
#include "hostlink/hostlink.h"
#include "platform/win32/BridgedHostLink.h"

namespace {

using vantry::forwarding::Control;
using vantry::forwarding::frameId;
using vantry::forwarding::planOf;

vantry::BridgedHostLink& bridged() {
    static auto* link = new vantry::BridgedHostLink();  // the process's bridge, as the component's
    return *link;
}

template <typename Tuple>
int64_t control(Control which, const Tuple& values) {
    auto args = vantry::forwarding::argsOf(values);
    return bridged().forward(frameId(which), planOf(which), args.data());
}

}  // namespace

extern "C" {

#define VANTRY_BRIDGED_ENTRY(entry, params, args, node) \
    int16_t HOSTLINK_CALL entry params { return bridged().entry args; }
VANTRY_HOST_ENTRIES(VANTRY_BRIDGED_ENTRY)
#undef VANTRY_BRIDGED_ENTRY

#define VANTRY_BRIDGED_CONTROL(result, name, params, args, parts)                 \
    HOSTSIM_API result name params {                                              \
        return static_cast<result>(control(Control::name, std::make_tuple args)); \
    }
VANTRY_SIMULATOR_CONTROLS(VANTRY_BRIDGED_CONTROL)
#undef VANTRY_BRIDGED_CONTROL
}
