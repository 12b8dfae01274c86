// A host library in another process, reached through call frames: every entry point puts its
// call into a frame, has the other side make it, and takes back what the library filled. A
// derived class says where the calling thread's frame is and how it travels.
#pragma once

#include <cstddef>
#include <memory>
#include <tuple>

#include "hostlink/CallFrame.h"
#include "hostlink/HostLink.h"

namespace vantry::forwarding {

class FramedHostLink : public HostLink {
public:
#define VANTRY_FRAMED_CALL(entry, params, args, node) \
    int16_t entry params override { return framed(Entry::entry, std::make_tuple args); }
    VANTRY_HOST_ENTRIES(VANTRY_FRAMED_CALL)
#undef VANTRY_FRAMED_CALL

    // A forwarded entry of the library on the other side (ForwardedEntries.h), numbered `id`
    // and made by `plan`: what it returned.
    int64_t forward(uint32_t id, const Plan& plan, const Arg* args) {
        const CallSlot slot = frameForCall();
        const Layout layout = putCall(*slot.frame, id, plan, args);
        const Answer answer = exchange(*slot.frame, layout, plan.name);
        takeParts(*slot.frame, plan, args, layout, answer);
        return answer.result;
    }

protected:
    // Where a call goes: the frame, and what keeps it (and the way to the other side) in
    // place until the call is over, whatever another thread meanwhile finds.
    struct CallSlot {
        Frame* frame;
        std::shared_ptr<void> keep;
    };
    // The calling thread's frame; may raise an automation error (no way to the library).
    virtual CallSlot frameForCall() = 0;
    // Has the other side make the call in `frame` (of the entry point or forwarded entry `name`,
    // put there by `layout`) and reads its answer once (readAnswer); raises an automation error
    // when it cannot.
    virtual Answer exchange(Frame& frame, const Layout& layout, const char* name) = 0;

private:
    template <typename Tuple>
    int16_t framed(Entry entry, const Tuple& values) {
        auto args = argsOf(values);
        const CallSlot slot = frameForCall();
        const Layout layout = putCall(*slot.frame, entry, args.data());
        const Answer answer = exchange(*slot.frame, layout, planOf(entry).name);
        return takeResult(*slot.frame, entry, args.data(), layout, answer);
    }
};

}  // namespace vantry::forwarding
