/*
 * Runs one simulator control described by a call frame and leaves its result or its fault in the
 * same frame. runControl() checks the frame against the control's plan, resolves the function by
 * name, prepares the buffers, and calls through a table of type-restoring wrappers built from the
 * same list as the plans.
 */
#include "hostlink/SimulatorControls.h"

#include <cstring>
#include <string>
#include <type_traits>
#include <utility>

#include "automation/AutomationError.h"

namespace vantry::forwarding {
namespace {

template <typename R, typename... P, size_t... I>
int64_t callWith(R (*function)(P...), Frame& frame, std::index_sequence<I...>) {
    if constexpr (std::is_void_v<R>) {
        function(argumentAt<P>(frame, I)...);
        return 0;
    } else {
        return static_cast<int64_t>(function(argumentAt<P>(frame, I)...));
    }
}

template <typename R, typename... P>
int64_t callControl(void* address, Frame& frame) {
    auto* function = reinterpret_cast<R (*)(P...)>(address);
    return callWith(function, frame, std::index_sequence_for<P...>{});
}

template <typename F>
struct Caller;
// Recovers result and parameter types from a function pointer type, giving every control the same
// call signature so that one table can hold them.
template <typename R, typename... P>
struct Caller<R (*)(P...)> {
    static int64_t call(void* address, Frame& frame) {
        return callControl<R, P...>(address, frame);
    }
};

using Call = int64_t (*)(void*, Frame&);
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
    FrameHeader& header = frame.header;
    header.fault = 0;
    header.faultLength = 0;
    try {
        // Entry 103 gives index 3, hostsim_cut_link. The range tests come before fits() because it
        // indexes the plan table.
        const uint32_t index = header.entry - kFirstControl;
        if (header.entry < kFirstControl || index >= kControlCount ||
            !fits(frame, kControlPlans[index])) {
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
        // Clears output buffers so that bytes a control leaves unwritten read as zero, not as old
        // frame contents.
        for (size_t i = 0; i < plan.count; ++i) {
            const PartRecord& record = header.parts[i];
            if (plan.parts[i].way == Way::Out && record.offset != kNoBuffer)
                std::memset(frame.data + record.offset, 0, record.bytes);
        }
        GuardValue guard{};
        guard.fill(0xA5);
        setGuards(frame, plan, guard);
        header.result = kControlCalls[index](address, frame);
        // Checked after the call; an overrun adds a fault although the result is already stored.
        if (!guardsIntact(frame, plan, guard))
            fault(frame, hresult::BufferOverrun,
                  std::string("hostlink wrote past a buffer in ") + plan.name);
    } catch (const AutomationError& error) {
        setFault(frame, error.code(), error.description().data(), error.description().size());
    } catch (...) {
        fault(frame, hresult::Unexpected, "Internal error");
    }
}

}  // namespace vantry::forwarding
