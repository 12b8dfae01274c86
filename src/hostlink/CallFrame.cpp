/*
 * Carries a host call through one flat frame, so that the caller and the library need not share
 * pointers. First putCall copies the arguments in, then runCall rebuilds the parameters and calls
 * the library, and last takeResult copies the outputs back or throws the recorded fault. A plan
 * describes each parameter: its direction, its element size and which other parameter counts it.
 * The caller's side must use the same plan and argument array before and after the call.
 */
#include "hostlink/CallFrame.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <random>
#include <string>
#include <utility>

#include "automation/AutomationError.h"

namespace vantry::forwarding {
namespace {

// The number a count parameter holds: a value's own, or what its pointer points to (16 or
// 32 bits, as its part says); 0 for a null pointer.
int64_t numberOf(const Plan& plan, const Arg* args, int16_t index) {
    // A 16-bit count is widened with its sign, so -1 stays -1 here and becomes 0 only in
    // clampedCount. The copy by memcpy asks no alignment of the pointer.
    const Arg& arg = args[index];
    const Part& part = plan.parts[static_cast<size_t>(index)];
    if (part.way == Way::Value) return arg.number;
    if (!arg.pointer) return 0;
    if (part.elementSize == sizeof(int16_t)) {
        int16_t n = 0;
        std::memcpy(&n, arg.pointer, sizeof n);
        return n;
    }
    int32_t n = 0;
    std::memcpy(&n, arg.pointer, sizeof n);
    return n;
}

// The same, read from the frame after the call.
int64_t numberInFrame(const Frame& frame, const Plan& plan, int16_t index) {
    const Part& part = plan.parts[static_cast<size_t>(index)];
    const PartRecord& record = frame.header.parts[index];
    if (part.way == Way::Value) return record.number;
    // A count that has no buffer, or one shorter than a single element, reads as 0, so nothing is
    // read beyond the part's recorded bytes.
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

// Clamps while the number is still 64 bits wide, then narrows. With a capacity of 600, a count of
// 700 gives 600 and -1 gives 0.
int32_t clampedCount(int64_t count, const Part& part) {
    return static_cast<int32_t>(std::clamp<int64_t>(count, 0, part.capacity));
}

void setFault(Frame& frame, HResult code, const BStr& text) {
    setFault(frame, code, text.data(), text.size());
}

}  // namespace

// Text beyond kFaultText characters is dropped and no terminator is written, so faultLength alone
// tells where it ends. The code must not be 0, because takeParts reads 0 as no fault.
void setFault(Frame& frame, int32_t code, const char16_t* text, size_t length) {
    frame.header.fault = code;
    const size_t n = std::min(length, kFaultText);
    std::copy_n(text, n, frame.header.faultText);
    frame.header.faultLength = static_cast<uint32_t>(n);
}

// Tests the records against the plan before anything is read or written through their offsets. The
// offset is compared with kFrameData before it is subtracted from it, since an unsigned difference
// would wrap to a huge room. The room tested is roomOf(bytes), the same step by which putCall
// spaces the parts.
bool fits(const Frame& frame, const Plan& plan) {
    for (size_t i = 0; i < plan.count; ++i) {
        const Part& part = plan.parts[i];
        const PartRecord& record = frame.header.parts[i];
        if (part.way == Way::Value || record.offset == kNoBuffer) continue;
        if (record.bytes > part.largest() || record.offset > kFrameData ||
            roomOf(record.bytes) > kFrameData - record.offset || record.offset % 8 != 0)
            return false;
    }
    return true;
}

// The guard sits right after the bytes recorded for this call, not after the part's full capacity.
// A part sent with 20 bytes has its guard at bytes 20 to 27, so a write past the passed count
// shows even where the capacity is larger. Input parts are guarded too.
void setGuards(Frame& frame, const Plan& plan, const GuardValue& value) {
    for (size_t i = 0; i < plan.count; ++i) {
        const PartRecord& record = frame.header.parts[i];
        if (plan.parts[i].way == Way::Value || record.offset == kNoBuffer) continue;
        std::memcpy(frame.data + record.offset + record.bytes, value.data(), value.size());
    }
}

bool guardsIntact(const Frame& frame, const Plan& plan, const GuardValue& value) {
    for (size_t i = 0; i < plan.count; ++i) {
        const PartRecord& record = frame.header.parts[i];
        if (plan.parts[i].way == Way::Value || record.offset == kNoBuffer) continue;
        if (std::memcmp(frame.data + record.offset + record.bytes, value.data(), value.size()) != 0)
            return false;
    }
    return true;
}

namespace {

// A guard value for this thread's calls, drawn once, with the top bit of every byte set so
// that neither NULs nor ASCII text fit any part of it.
const GuardValue& threadGuard() {
    thread_local const GuardValue value = [] {
        std::random_device source;
        GuardValue drawn{};
        for (unsigned char& byte : drawn)
            byte = static_cast<unsigned char>(0x80u | (source() & 0x7Fu));
        return drawn;
    }();
    return value;
}

// The frame's arguments as the library's parameters take them.
struct Arguments {
    Frame& frame;

    template <typename P>
    P as(size_t i) const {
        return argumentAt<P>(frame, i);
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
// Indexed by the entry number in the frame, as kPlans is, so both must keep the order of the Entry
// values. The assertion below compares only the number of entries, not their order.
constexpr Call kCalls[] = {
#define VANTRY_FRAME_CALL(entry, params, args, node) \
    [](HostLink& library, const Arguments& a) { return callMember(library, &HostLink::entry, a); },
    VANTRY_HOST_ENTRIES(VANTRY_FRAME_CALL)
#undef VANTRY_FRAME_CALL
};
static_assert(std::size(kCalls) == kEntryCount);

}  // namespace

void putCall(Frame& frame, Entry entry, const Arg* args) {
    putCall(frame, static_cast<uint32_t>(entry), planOf(entry), args);
}

// Lays the parts one after another from offset 0. The id and the plan come in separately, so a
// call that has no Entry value can be packed the same way.
void putCall(Frame& frame, uint32_t id, const Plan& plan, const Arg* args) {
    FrameHeader& header = frame.header;
    header.result = 0;
    header.entry = id;
    header.status = 0;
    header.fault = 0;
    header.faultLength = 0;
    size_t offset = 0;
    for (size_t i = 0; i < plan.count; ++i) {
        const Part& part = plan.parts[i];
        PartRecord& record = header.parts[i];
        // Each record starts without a buffer, so a null pointer stays marked by kNoBuffer and an
        // offset from an earlier call cannot survive.
        record = PartRecord{args[i].number, kNoBuffer, 0};
        if (part.way == Way::Value || !args[i].pointer) continue;
        // The full capacity is the default. A zero-ended part is measured up to its capacity, and
        // a part with a counting parameter takes that parameter's clamped number.
        int32_t count = part.capacity;
        if (part.countBy == Part::kZeroEnded)
            count = static_cast<int32_t>(strnlen(static_cast<const char*>(args[i].pointer),
                                                 static_cast<size_t>(part.capacity)));
        else if (part.countBy >= 0)
            count = clampedCount(numberOf(plan, args, part.countBy), part);
        const size_t bytes = part.bytes(count);
        record.offset = static_cast<uint32_t>(offset);
        record.bytes = static_cast<uint32_t>(bytes);
        // Only the measured characters are read from the caller, and the NUL is added here. With a
        // capacity of 8, a text of 10 characters is cut to 8 and gets its NUL at index 8.
        if (part.countBy == Part::kZeroEnded) {
            std::memcpy(frame.data + offset, args[i].pointer, static_cast<size_t>(count));
            frame.data[offset + static_cast<size_t>(count)] = 0;
        } else if (part.way != Way::Out) {
            // Output parts are not copied in; runCall zeroes them instead.
            std::memcpy(frame.data + offset, args[i].pointer, bytes);
        }
        offset += roomOf(bytes);
    }
}

void takeParts(const Frame& frame, const Plan& plan, const Arg* args) {
    const FrameHeader& header = frame.header;
    // A fault throws before the first copy, so the caller's buffers stay as they were. The length
    // is bounded again because the frame may have been filled by the other process.
    if (header.fault != 0) {
        const size_t n = std::min<size_t>(header.faultLength, kFaultText);
        throw AutomationError(header.fault, BStr(header.faultText, n));
    }
    for (size_t i = 0; i < plan.count; ++i) {
        const Part& part = plan.parts[i];
        const PartRecord& record = header.parts[i];
        if (part.way == Way::Value || part.way == Way::In || !args[i].pointer ||
            record.offset == kNoBuffer)
            continue;
        size_t bytes = record.bytes;
        // The count is the one the library left in the frame, limited to the elements that were
        // sent. For 20 bytes of 2-byte elements with extra 1, went is 9: a reported 12 becomes 9
        // and -1 becomes 0. Whatever lies past the copied bytes in the caller's buffer is left
        // alone.
        if (part.backBy >= 0) {
            const auto went = static_cast<int64_t>(bytes / part.elementSize) - part.extra;
            const int64_t filled =
                std::clamp<int64_t>(numberInFrame(frame, plan, part.backBy), 0, went);
            bytes = part.bytes(static_cast<int32_t>(filled));
        }
        std::memcpy(args[i].pointer, frame.data + record.offset, bytes);
    }
}

int16_t takeResult(const Frame& frame, Entry entry, const Arg* args) {
    takeParts(frame, planOf(entry), args);
    return frame.header.status;
}

// Turns every C++ exception into a fault in the frame, so the serving thread can still raise its
// reply and the caller rethrows from takeParts.
void runCall(Frame& frame, HostLink& library) noexcept {
    FrameHeader& header = frame.header;
    header.fault = 0;
    header.faultLength = 0;
    try {
        // The entry is tested first, because it is the index into kPlans.
        if (header.entry >= kEntryCount || !fits(frame, kPlans[header.entry])) {
            setFault(frame, hresult::Unexpected,
                     ascii("The host bridge was handed a call it cannot make"));
            return;
        }
        const Plan& plan = kPlans[header.entry];
        // Clears what an earlier call left in the output parts, which putCall does not fill, so
        // old bytes reach neither the library nor the caller.
        for (size_t i = 0; i < plan.count; ++i) {
            const PartRecord& record = header.parts[i];
            if (plan.parts[i].way == Way::Out && record.offset != kNoBuffer)
                std::memset(frame.data + record.offset, 0, record.bytes);
        }
        const GuardValue& guard = threadGuard();
        setGuards(frame, plan, guard);
        header.status = kCalls[header.entry](library, Arguments{frame});
        header.result = header.status;
        // The status is already stored, but the fault outranks it: takeParts throws, and neither
        // the status nor the outputs are handed over.
        if (!guardsIntact(frame, plan, guard))
            setFault(frame, hresult::BufferOverrun,
                     ascii(std::string("hostlink wrote past a buffer in ") + plan.name));
    } catch (const AutomationError& error) {
        setFault(frame, error.code(), error.description());
    } catch (const std::bad_alloc&) {
        setFault(frame, hresult::OutOfMemory, ascii("Out of memory"));
    } catch (...) {
        setFault(frame, hresult::Unexpected, ascii("Internal error"));
    }
}

}  // namespace vantry::forwarding
