#include "hostlink/SimulatorControls.h"

#include <cstring>
#include <string>
#include <type_traits>
#include <utility>

#include "automation/AutomationError.h"

namespace vantry::forwarding {
namespace {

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
constexpr Call kControlCalls[] = {
#define VANTRY_CONTROL_CALL(result, control, params, args, parts) &Caller<result(*) params>::call,
    VANTRY_SIMULATOR_CONTROLS(VANTRY_CONTROL_CALL)
#undef VANTRY_CONTROL_CALL
};
static_assert(std::size(kControlCalls) == kControlCount);

void fault(Frame& frame, HResult code, const std::string& text) {
    const BStr wide = ascii(text);
    setFault(frame, code, wide.data(), wide.size());
}

}  // namespace

void runControl(Frame& frame, ControlResolver resolve, void* context) noexcept {
    const uint32_t entry = frame.header.entry;  // read once: the frame is shared
    frame.header.fault = 0;
    frame.header.faultLength = 0;
    try {
        const uint32_t index = entry - kFirstControl;
        Layout layout;
        if (entry < kFirstControl || index >= kControlCount ||
            !readCall(frame, kControlPlans[index], layout)) {
            fault(frame, hresult::Unexpected, "The host bridge was handed a call it cannot make");
            return;
        }
        const Plan& plan = kControlPlans[index];
        void* address = resolve(plan.name, context);
        if (!address) {
            fault(frame, hresult::EntryPointNotFound,
                  std::string("Can't find DLL entry point ") + plan.name + " in hostlink");
            return;
        }
        GuardValue guard{};
        guard.fill(0xA5);
        setGuards(frame, plan, layout, guard);
        frame.header.result = kControlCalls[index](address, frame, layout);
        if (!guardsIntact(frame, plan, layout, guard))
            fault(frame, hresult::BufferOverrun,
                  std::string("hostlink wrote past a buffer in ") + plan.name);
    } catch (const AutomationError& error) {
        setFault(frame, error.code(), error.description().data(), error.description().size());
    } catch (...) {
        fault(frame, hresult::Unexpected, "Internal error");
    }
}

}  // namespace vantry::forwarding
