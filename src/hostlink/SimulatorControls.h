// The simulated host library's own control functions (hostsim/hostsim.h), listed once with
// their parts, so that the host bridge carries them too: a test or a page author who drives
// the simulator from a 64-bit process reaches the simulator that the bridge has loaded. Each
// row gives the result type, the name, the parameters, the arguments and the parts. A library
// without them (the real one) answers their calls with the missing entry point's error.
#pragma once

#include <cstdint>

#include "hostlink/CallFrame.h"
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

// A control's number in a frame: after every entry point's.
constexpr uint32_t kFirstControl = 100;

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

constexpr const Plan& planOf(Control control) {
    return kControlPlans[static_cast<size_t>(control)];
}
constexpr uint32_t frameId(Control control) {
    return kFirstControl + static_cast<uint32_t>(control);
}

namespace detail {
template <typename F>
struct ControlSignature;
template <typename R, typename... P>
struct ControlSignature<R (*)(P...)> {
    static constexpr size_t count = sizeof...(P);
    static constexpr std::array<Shape, sizeof...(P) + 1> shapes{shapeOf<P>()..., Shape{}};
};
template <typename F>
constexpr bool describesControl(const Plan& plan) {
    using S = ControlSignature<F>;
    if (plan.count != S::count) return false;
    for (size_t i = 0; i < S::count; ++i)
        if ((plan.parts[i].way == Way::Value) == S::shapes[i].pointer) return false;
    return true;
}
#define VANTRY_CONTROL_CHECK(result, control, params, args, parts)              \
    static_assert(describesControl<result(*) params>(planOf(Control::control)), \
                  #control ": its parts do not describe every parameter as it is declared");
VANTRY_SIMULATOR_CONTROLS(VANTRY_CONTROL_CHECK)
#undef VANTRY_CONTROL_CHECK
}  // namespace detail

// The library's side: makes the control call in `frame` with the function that `resolve`
// finds by name (null: the library has none, and the call raises the missing entry point's
// error). The result, or the error, goes into the frame.
using ControlResolver = void* (*)(const char* name, void* context);
void runControl(Frame& frame, ControlResolver resolve, void* context) noexcept;

}  // namespace vantry::forwarding
