// The simulated host library's own control functions (hostsim/hostsim.h), listed once with
// their parts, so that the host bridge forwards them to the library it loaded as it forwards
// the host's entry points (ForwardedEntries.h): a test or a page author who drives the
// simulator from a 64-bit process reaches the simulator that the bridge has loaded. Each row
// gives the result type, the name, the parameters, the arguments and the parts. A library
// without them (the real one) answers their calls with the missing entry point's error.
#pragma once

#include <cstdint>

#include "hostlink/ForwardedEntries.h"
#include "hostlink/HostCallParts.h"

namespace vantry::forwarding {

// Laid out in columns, and kept so by the formatter:
// clang-format off
#define VANTRY_SIMULATOR_CONTROLS(X)                                                             \
    X(void, hostsim_reset, (), (), ())                                                            \
    X(int, hostsim_set_node_limit, (int count), (count), (value()))                               \
    X(int, hostsim_nodes_in_use, (), (), ())                                                      \
    X(int, hostsim_cut_link, (int32_t node), (node), (value()))                                   \
    X(int, hostsim_restore_link, (int32_t node), (node), (value()))                               \
    X(int, hostsim_fail_next, (const char* entry, int16_t status), (entry, status),               \
      (name(), value()))                                                                          \
    X(int, hostsim_fail_after, (const char* entry, long passes, int16_t status),                  \
      (entry, passes, status), (name(), value(), value()))                                        \
    X(int, hostsim_short_after, (const char* entry, long passes, int16_t values),                 \
      (entry, passes, values), (name(), value(), value()))                                        \
    X(int, hostsim_short_next, (const char* entry, int16_t values), (entry, values),              \
      (name(), value()))                                                                          \
    X(int, hostsim_spoil_next_create, (int16_t position), (position), (value()))                  \
    X(int, hostsim_handle_count, (int32_t node), (node), (value()))                               \
    X(int, hostsim_handle_tag, (int32_t node, int16_t handle, char* name, int size),              \
      (node, handle, name, size), (value(), value(), list<char>(Out, 3, 1024), value()))          \
    X(int, hostsim_tag_value,                                                                     \
      (int32_t node, const char* name, char* text, int size, double* number),                     \
      (node, name, text, size, number),                                                           \
      (value(), name(), list<char>(Out, 3, 1024), value(), one<double>(Out)))                     \
    X(void, hostsim_freeze_clock, (int frozen), (frozen), (value()))                              \
    X(void, hostsim_step_clock, (int32_t milliseconds), (milliseconds), (value()))                \
    X(int64_t, hostsim_clock_ms, (), (), ())                                                      \
    X(long, hostsim_call_count, (const char* entry), (entry), (name()))                           \
    X(void, hostsim_instant_sleep, (int on), (on), (value()))
// clang-format on

enum class Control : uint32_t {
#define VANTRY_CONTROL_ID(result, control, params, args, parts) control,
    VANTRY_SIMULATOR_CONTROLS(VANTRY_CONTROL_ID)
#undef VANTRY_CONTROL_ID
        Count
};
constexpr size_t kControlCount = static_cast<size_t>(Control::Count);

#define VANTRY_CONTROL_STRIP(...) __VA_ARGS__
#define VANTRY_CONTROL_PLAN(result, control, params, args, parts) \
    Plan{#control, countOf(VANTRY_CONTROL_STRIP parts), {{VANTRY_CONTROL_STRIP parts}}},
inline constexpr std::array<Plan, kControlCount> kControlPlans = {
    {VANTRY_SIMULATOR_CONTROLS(VANTRY_CONTROL_PLAN)}};
#undef VANTRY_CONTROL_PLAN
#undef VANTRY_CONTROL_STRIP

inline constexpr std::array<ForwardedCall, kControlCount> kControlCalls = {{
#define VANTRY_CONTROL_CALL(result, control, params, args, parts) \
    &Forwarded<result(*) params>::call,
    VANTRY_SIMULATOR_CONTROLS(VANTRY_CONTROL_CALL)
#undef VANTRY_CONTROL_CALL
}};

constexpr const Plan& planOf(Control control) {
    return kControlPlans[static_cast<size_t>(control)];
}
constexpr uint32_t frameId(Control control) {
    return kFirstForwarded + static_cast<uint32_t>(control);
}

#define VANTRY_CONTROL_CHECK(result, control, params, args, parts)                    \
    static_assert(Forwarded<result(*) params>::describedBy(planOf(Control::control)), \
                  #control ": its parts do not describe every parameter as it is declared");
VANTRY_SIMULATOR_CONTROLS(VANTRY_CONTROL_CHECK)
#undef VANTRY_CONTROL_CHECK

}  // namespace vantry::forwarding
