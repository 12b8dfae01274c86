// Exports of a host library beyond the host's entry points, forwarded to the library on the
// other side of a frame by name: the binding that loaded it resolves each one there and calls
// it by the signature its list gives. The lists themselves live with what serves them; here is
// only how such a call is numbered, checked and made.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "hostlink/CallFrame.h"
#include "hostlink/HostCallParts.h"
#include "hostlink/HostFaults.h"

namespace vantry::forwarding {

// A forwarded entry's number in a frame: after every entry point's.
constexpr uint32_t kFirstForwarded = 100;

// How a forwarded entry of signature F is called at its address, with the frame's arguments.
template <typename F>
struct Forwarded;
template <typename R, typename... P>
struct Forwarded<R (*)(P...)> {
    static int64_t call(void* address, Frame& frame, const Layout& layout) {
        return callWith(reinterpret_cast<R (*)(P...)>(address), frame, layout,
                        std::index_sequence_for<P...>{});
    }
    // Whether `plan` describes every parameter as it is declared: a value as a value, a
    // pointer as a buffer.
    static constexpr bool describedBy(const Plan& plan) {
        constexpr std::array<detail::Shape, sizeof...(P) + 1> shapes{detail::shapeOf<P>()...,
                                                                     detail::Shape{}};
        if (plan.count != sizeof...(P)) return false;
        for (size_t i = 0; i < sizeof...(P); ++i)
            if ((plan.parts[i].way == Way::Value) == shapes[i].pointer) return false;
        return true;
    }

private:
    template <size_t... I>
    static int64_t callWith(R (*function)(P...), Frame& frame, const Layout& layout,
                            std::index_sequence<I...>) {
        if constexpr (std::is_void_v<R>) {
            function(argumentAt<P>(frame, layout, I)...);
            return 0;
        } else {
            return static_cast<int64_t>(function(argumentAt<P>(frame, layout, I)...));
        }
    }
};

using ForwardedCall = int64_t (*)(void* address, Frame& frame, const Layout& layout);
// Finds an export of the loaded library by name: null when it has none.
using Resolver = void* (*)(const char* name, void* context);

// A list of forwarded entries, numbered from kFirstForwarded, as runCall makes them: an entry
// the library lacks raises the missing entry point's error.
class ForwardedCalls : public FrameCalls {
public:
    ForwardedCalls(const Plan* plans, const ForwardedCall* calls, size_t count, Resolver resolve,
                   void* context)
        : plans_(plans), calls_(calls), count_(count), resolve_(resolve), context_(context) {}

    const Plan* planOf(uint32_t id) const override {
        if (id < kFirstForwarded || id - kFirstForwarded >= count_) return nullptr;
        return &plans_[id - kFirstForwarded];
    }
    int64_t make(uint32_t id, Frame& frame, const Layout& layout) override {
        const size_t index = id - kFirstForwarded;
        void* address = resolve_(plans_[index].name, context_);
        if (!address) throw missingEntryError(plans_[index].name);
        return calls_[index](address, frame, layout);
    }

private:
    const Plan* plans_;
    const ForwardedCall* calls_;
    size_t count_;
    Resolver resolve_;
    void* context_;
};

}  // namespace vantry::forwarding
