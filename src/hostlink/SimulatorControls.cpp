/*
 * Turns a control's number and a frame of arguments into a typed C call on a function found by
 * name. The control list expands into a table of callers, one compiled for each row's signature,
 * and the number picks both plan and caller. The resolver runs afresh for each call made.
 */
#include "hostlink/SimulatorControls.h"

#include <type_traits>
#include <utility>

#include "hostlink/HostFaults.h"

namespace vantry::forwarding {
namespace {

// `I` pairs each parameter type with its position, so (int32_t, int16_t) reads argument 0 as
// int32_t and argument 1 as int16_t.
template <typename R, typename... P, size_t... I>
int64_t callWith(R (*function)(P...), Frame& frame, const Layout& layout,
                 std::index_sequence<I...>) {
    if constexpr (std::is_void_v<R>) {
        function(argumentAt<P>(frame, layout, I)...);
        return 0;
    } else {
        return static_cast<int64_t>(function(argumentAt<P>(frame, layout, I)...));
    }
}

template <typename R, typename... P>
int64_t callControl(void* address, Frame& frame, const Layout& layout) {
    // Unchecked cast: the row's signature must match the function's real one.
    auto* function = reinterpret_cast<R (*)(P...)>(address);
    return callWith(function, frame, layout, std::index_sequence_for<P...>{});
}

template <typename F>
struct Caller;
template <typename R, typename... P>
struct Caller<R (*)(P...)> {
    static int64_t call(void* address, Frame& frame, const Layout& layout) {
        return callControl<R, P...>(address, frame, layout);
    }
};

using Call = int64_t (*)(void*, Frame&, const Layout&);
// Expanded from the same list as `kControlPlans`, so one index means the same control in both.
constexpr Call kControlCalls[] = {
#define VANTRY_CONTROL_CALL(result, control, params, args, parts) &Caller<result(*) params>::call,
    VANTRY_SIMULATOR_CONTROLS(VANTRY_CONTROL_CALL)
#undef VANTRY_CONTROL_CALL
};
static_assert(std::size(kControlCalls) == kControlCount);

// The controls, each made by the function `resolve` finds by its name.
class ControlCalls : public FrameCalls {
public:
    ControlCalls(ControlResolver resolve, void* context) : resolve_(resolve), context_(context) {}
    const Plan* planOf(uint32_t id) const override {
        // With 18 controls, 100 to 117 are valid; 102 gives index 2, `hostsim_nodes_in_use`.
        if (id < kFirstControl || id - kFirstControl >= kControlCount) return nullptr;
        return &kControlPlans[id - kFirstControl];
    }
    int64_t make(uint32_t id, Frame& frame, const Layout& layout) override {
        // No range check here: `id` must be one that `planOf` accepts.
        const uint32_t index = id - kFirstControl;
        void* address = resolve_(kControlPlans[index].name, context_);
        if (!address) throw missingEntryError(kControlPlans[index].name);
        return kControlCalls[index](address, frame, layout);
    }

private:
    ControlResolver resolve_;
    void* context_;
};

}  // namespace

void runControl(Frame& frame, ControlResolver resolve, void* context) noexcept {
    ControlCalls calls(resolve, context);
    runCall(frame, calls);
}

}  // namespace vantry::forwarding
