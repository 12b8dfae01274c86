/*
 * Packs one host call into a shared frame, makes it on the library's side and brings the outcome
 * back. The caller runs putCall, then, once the other side has answered, readAnswer and takeParts
 * or takeResult, all by the Layout that putCall returned. The library's side enters at runCall,
 * which checks the frame with readCall, sets guards, makes the call through a FrameCalls and
 * leaves a result or a fault in the header. Each side takes offsets and sizes from its own Layout;
 * after the call, the records in the frame serve only to show whether they were written over.
 */
#include "hostlink/CallFrame.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <utility>

#include "automation/AutomationError.h"
#include "hostlink/HostFaults.h"

namespace vantry::forwarding {
namespace {

// The number a count parameter holds: a value's own, or what its pointer points to (16 or
// 32 bits, as its part says); 0 for a null pointer.
int64_t numberOf(const Plan& plan, const Arg* args, int16_t index) {
    const Arg& arg = args[index];
    const Part& part = plan.parts[static_cast<size_t>(index)];
    if (part.way == Way::Value) return arg.number;
    if (!arg.pointer) return 0;
    // The two widths are read separately and widened with their sign, so a 16-bit -1 arrives as
    // -1, which clampedCount turns into 0, and not as 65535.
    if (part.elementSize == sizeof(int16_t)) {
        int16_t n = 0;
        std::memcpy(&n, arg.pointer, sizeof n);
        return n;
    }
    int32_t n = 0;
    std::memcpy(&n, arg.pointer, sizeof n);
    return n;
}

// The same, read from the frame after the call, at the place the caller put it.
int64_t numberInFrame(const Frame& frame, const Plan& plan, const Layout& layout, int16_t index) {
    const Part& part = plan.parts[static_cast<size_t>(index)];
    const PartRecord& record = layout.parts[static_cast<size_t>(index)];
    if (part.way == Way::Value) return record.number;
    // The buffer must have gone over with room for one whole element; otherwise the read would
    // take in guard bytes, so the count is 0.
    if (record.offset == kNoBuffer || record.bytes < part.elementSize) return 0;
    if (part.elementSize == sizeof(int16_t)) {
        int16_t n = 0;
        std::memcpy(&n, frame.data + record.offset, sizeof n);
        return n;
    }
    int32_t n = 0;
    std::memcpy(&n, frame.data + record.offset, sizeof n);
    return n;
}

// Clamping happens in 64 bits before the cast, so a huge count cannot wrap: with a capacity of
// 100, -5 gives 0 and 5000000000 gives 100.
int32_t clampedCount(int64_t count, const Part& part) {
    return static_cast<int32_t>(std::clamp<int64_t>(count, 0, part.capacity));
}

void setFault(Frame& frame, HResult code, const BStr& text) {
    setFault(frame, code, text.data(), text.size());
}

void setFault(Frame& frame, const AutomationError& error) {
    setFault(frame, error.code(), error.description());
}

}  // namespace

// Longer text is cut at kFaultText characters. No terminator is written, so faultLength alone
// tells where the text ends.
void setFault(Frame& frame, int32_t code, const char16_t* text, size_t length) {
    frame.header.fault = code;
    const size_t n = std::min(length, kFaultText);
    std::copy_n(text, n, frame.header.faultText);
    frame.header.faultLength = static_cast<uint32_t>(n);
}

// The records are copied first and the copy is checked, since the other process could change the
// shared ones between check and use. The order of the tests matters: bytes is bounded before
// roomOf rounds it up, and offset before it is subtracted, so the unsigned arithmetic cannot wrap.
// A part of 10 bytes needs 16 + 256 = 272 bytes from its offset on.
bool readCall(const Frame& frame, const Plan& plan, Layout& layout) {
    std::memcpy(layout.parts.data(), frame.header.parts, sizeof frame.header.parts);
    for (size_t i = 0; i < plan.count; ++i) {
        const Part& part = plan.parts[i];
        const PartRecord& record = layout.parts[i];
        if (part.way == Way::Value || record.offset == kNoBuffer) continue;
        if (record.bytes > part.largest() || record.offset > kFrameData ||
            roomOf(record.bytes) > kFrameData - record.offset || record.offset % 8 != 0)
            return false;
    }
    return true;
}

// Needs a layout that readCall has accepted, as it writes at the offsets without checking them.
// The guard starts at the exact end of the bytes, not at the aligned end: for 10 bytes at offset 0
// it fills bytes 10 to 17, so an overrun by one byte already touches it.
void setGuards(Frame& frame, const Plan& plan, const Layout& layout, const GuardValue& value) {
    for (size_t i = 0; i < plan.count; ++i) {
        const PartRecord& record = layout.parts[i];
        if (plan.parts[i].way == Way::Value || record.offset == kNoBuffer) continue;
        // putCall does not copy the contents of out buffers, so without this the library would see
        // bytes left from an earlier call.
        if (plan.parts[i].way == Way::Out) std::memset(frame.data + record.offset, 0, record.bytes);
        std::memcpy(frame.data + record.offset + record.bytes, value.data(), value.size());
    }
}

bool guardsIntact(const Frame& frame, const Plan& plan, const Layout& layout,
                  const GuardValue& value) {
    for (size_t i = 0; i < plan.count; ++i) {
        const PartRecord& record = layout.parts[i];
        if (plan.parts[i].way == Way::Value || record.offset == kNoBuffer) continue;
        if (std::memcmp(frame.data + record.offset + record.bytes, value.data(), value.size()) != 0)
            return false;
    }
    return true;
}

namespace {

// A guard value for this thread's calls, drawn once.
const GuardValue& threadGuard() {
    // Being thread_local, the value is made on a thread's first call and then reused, so later
    // calls on that thread skip freshGuardValue.
    thread_local const GuardValue value = freshGuardValue();
    return value;
}

// Whether the frame's records are still the call's: a library that wrote before its first
// buffer reaches them.
bool recordsIntact(const Frame& frame, uint32_t entry, const Layout& layout) {
    // runCall zeroes both fault fields before the call and sets them only after this check, so a
    // nonzero value here was written during the call.
    const FrameHeader& header = frame.header;
    return header.entry == entry && header.fault == 0 && header.faultLength == 0 &&
           std::memcmp(header.parts, layout.parts.data(), sizeof header.parts) == 0;
}

// The frame's arguments as the library's parameters take them.
struct Arguments {
    // Holds references only, so it must not outlive the call that make builds it for.
    Frame& frame;
    const Layout& layout;

    template <typename P>
    P as(size_t i) const {
        return argumentAt<P>(frame, layout, i);
    }
};

template <typename... P, size_t... I>
int16_t callWith(HostLink& library, int16_t (HostLink::*member)(P...), const Arguments& args,
                 std::index_sequence<I...>) {
    return (library.*member)(args.template as<P>(I)...);
}

template <typename... P>
int16_t callMember(HostLink& library, int16_t (HostLink::*member)(P...), const Arguments& args) {
    return callWith(library, member, args, std::index_sequence_for<P...>{});
}

using Call = int16_t (*)(HostLink&, const Arguments&);
// Indexed by the entry's number, the same index that EntryCalls uses for kPlans, so both tables
// must keep the same order.
constexpr Call kCalls[] = {
#define VANTRY_FRAME_CALL(entry, params, args, node) \
    [](HostLink& library, const Arguments& a) { return callMember(library, &HostLink::entry, a); },
    VANTRY_HOST_ENTRIES(VANTRY_FRAME_CALL)
#undef VANTRY_FRAME_CALL
};
static_assert(std::size(kCalls) == kEntryCount);

}  // namespace

Layout putCall(Frame& frame, Entry entry, const Arg* args) {
    return putCall(frame, static_cast<uint32_t>(entry), planOf(entry), args);
}

Layout putCall(Frame& frame, uint32_t id, const Plan& plan, const Arg* args) {
    FrameHeader& header = frame.header;
    // The frame is reused from call to call, so the previous answer is cleared before the new call
    // goes in.
    header.result = 0;
    header.entry = id;
    header.status = 0;
    header.fault = 0;
    header.faultLength = 0;
    Layout layout;
    layout.entry = id;
    size_t offset = 0;
    for (size_t i = 0; i < plan.count; ++i) {
        const Part& part = plan.parts[i];
        PartRecord& record = layout.parts[i];
        // A value, or a null pointer, keeps kNoBuffer and takes no room in the data.
        record = PartRecord{args[i].number, kNoBuffer, 0};
        if (part.way != Way::Value && args[i].pointer) {
            // The capacity stands unless the part is zero-ended text, measured up to the capacity,
            // or names another argument that holds its count.
            int32_t count = part.capacity;
            if (part.countBy == Part::kZeroEnded)
                count = static_cast<int32_t>(strnlen(static_cast<const char*>(args[i].pointer),
                                                     static_cast<size_t>(part.capacity)));
            else if (part.countBy >= 0)
                count = clampedCount(numberOf(plan, args, part.countBy), part);
            const size_t bytes = part.bytes(count);
            record.offset = static_cast<uint32_t>(offset);
            record.bytes = static_cast<uint32_t>(bytes);
            if (part.countBy == Part::kZeroEnded) {
                std::memcpy(frame.data + offset, args[i].pointer, static_cast<size_t>(count));
                // The terminator is written, not copied, because text that fills the capacity may
                // have none within the measured length.
                frame.data[offset + static_cast<size_t>(count)] = 0;
            } else if (part.way != Way::Out) {
                std::memcpy(frame.data + offset, args[i].pointer, bytes);
            }
            // roomOf gives a multiple of 8, so the next offset passes readCall's alignment test:
            // after a 10-byte part at 0, the next one starts at 272.
            offset += roomOf(bytes);
        }
    }
    // All of them, the unused ones zero: the answer is checked against every record.
    std::memcpy(header.parts, layout.parts.data(), sizeof header.parts);
    return layout;
}

// The whole header is copied before anything is judged. The fault text is taken only when there is
// a fault, and its length is bounded because the field comes from the shared frame.
Answer readAnswer(const Frame& frame, const Layout& layout) {
    FrameHeader header;
    std::memcpy(&header, &frame.header, sizeof header);
    Answer answer;
    answer.recordsKept = header.entry == layout.entry &&
                         std::memcmp(header.parts, layout.parts.data(), sizeof header.parts) == 0;
    answer.result = header.result;
    answer.status = header.status;
    answer.fault = header.fault;
    if (answer.fault != 0)
        answer.faultText.assign(header.faultText, std::min<size_t>(header.faultLength, kFaultText));
    return answer;
}

bool isCallFault(int32_t code) {
    for (const HResult known : {hresult::BufferOverrun, hresult::Unexpected, hresult::OutOfMemory,
                                hresult::FileNotFound, hresult::EntryPointNotFound})
        if (code == known) return true;
    return false;
}

// Both errors are raised before any copying, so a failed call leaves the caller's buffers as they
// were.
void takeParts(const Frame& frame, const Plan& plan, const Arg* args, const Layout& layout,
               const Answer& answer) {
    if (!answer.recordsKept) throw recordsOverrunError(plan.name);
    if (answer.fault != 0) throw AutomationError(answer.fault, answer.faultText);
    for (size_t i = 0; i < plan.count; ++i) {
        const Part& part = plan.parts[i];
        const PartRecord& record = layout.parts[i];
        if (part.way == Way::Value || part.way == Way::In || !args[i].pointer ||
            record.offset == kNoBuffer)
            continue;
        size_t bytes = record.bytes;
        if (part.backBy >= 0) {
            // The size that went over is turned back into a count, without the part's extra
            // elements, to cap what the library reports. With 2-byte elements, 20 bytes and no
            // extra, went is 10: a reported 50 becomes 10 and a reported -1 becomes 0.
            const auto went = static_cast<int64_t>(bytes / part.elementSize) - part.extra;
            const int64_t filled =
                std::clamp<int64_t>(numberInFrame(frame, plan, layout, part.backBy), 0, went);
            bytes = part.bytes(static_cast<int32_t>(filled));
        }
        std::memcpy(args[i].pointer, frame.data + record.offset, bytes);
    }
}

// The status plays no part in the copying: buffers come back whatever it is, and judging it is
// left to the caller.
int16_t takeResult(const Frame& frame, Entry entry, const Arg* args, const Layout& layout,
                   const Answer& answer) {
    takeParts(frame, planOf(entry), args, layout, answer);
    return answer.status;
}

void runCall(Frame& frame, FrameCalls& calls) noexcept {
    const uint32_t id = frame.header.entry;  // read once: the frame is shared
    frame.header.fault = 0;
    frame.header.faultLength = 0;
    try {
        const Plan* plan = calls.planOf(id);
        Layout layout;
        // The plan is tested first, as readCall needs one; after a refusal neither guards nor the
        // call touch the data.
        if (!plan || !readCall(frame, *plan, layout)) {
            setFault(frame, hresult::Unexpected,
                     ascii("The host bridge was handed a call it cannot make"));
            return;
        }
        const GuardValue& guard = threadGuard();
        setGuards(frame, *plan, layout, guard);
        const int64_t result = calls.make(id, frame, layout);
        // The status keeps the low 16 bits, while result keeps the full value for calls that
        // return more.
        frame.header.status = static_cast<int16_t>(result);
        frame.header.result = result;
        if (!guardsIntact(frame, *plan, layout, guard))
            setFault(frame, overrunError(plan->name));
        else if (!recordsIntact(frame, id, layout))
            setFault(frame, recordsOverrunError(plan->name));
    } catch (const AutomationError& error) {
        // Nothing may leave a noexcept function, so each exception becomes a fault that takeParts
        // raises again on the caller's side.
        setFault(frame, error);
    } catch (const std::bad_alloc&) {
        setFault(frame, hresult::OutOfMemory, ascii("Out of memory"));
    } catch (...) {
        setFault(frame, hresult::Unexpected, ascii("Internal error"));
    }
}

namespace {

// The host's entry points, made on a library.
class EntryCalls : public FrameCalls {
public:
    explicit EntryCalls(HostLink& library) : library_(library) {}
    const Plan* planOf(uint32_t id) const override {
        // This bound also protects kCalls, which make indexes unchecked: runCall reaches make only
        // after planOf has returned a plan.
        return id < kEntryCount ? &kPlans[id] : nullptr;
    }
    int64_t make(uint32_t id, Frame& frame, const Layout& layout) override {
        return kCalls[id](library_, Arguments{frame, layout});
    }

private:
    // Not owned; the library must outlive this object, which the runCall below keeps for a single
    // call.
    HostLink& library_;
};

}  // namespace

void runCall(Frame& frame, HostLink& library) noexcept {
    EntryCalls calls(library);
    runCall(frame, calls);
}

}  // namespace vantry::forwarding
