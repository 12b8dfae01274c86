// One host call written out as bytes, for a binding whose library runs in another process:
// the caller puts the call's numbers and the bytes of its buffers into a frame, the other
// side makes the call on buffers inside the frame, and the caller takes back what the
// library filled. What goes and what comes back follows the entry's parts (HostCallParts.h):
// nothing is read or written outside a caller's buffer, whatever counts the library sets.
//
// The layout holds only fixed-width fields at fixed places, so a 32-bit and a 64-bit process
// read the same frame.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>

#include "automation/BStr.h"
#include "hostlink/BufferGuard.h"
#include "hostlink/HostCallParts.h"
#include "hostlink/HostLink.h"

namespace vantry::forwarding {

// An argument as the caller handed it: a pointer, or a number.
struct Arg {
    void* pointer = nullptr;
    int64_t number = 0;
};

template <typename T>
Arg argOf(T value) {
    if constexpr (std::is_pointer_v<T>)
        return Arg{const_cast<void*>(static_cast<const void*>(value)), 0};
    else
        return Arg{nullptr, static_cast<int64_t>(value)};
}

// A call's arguments as the caller handed them, with room for one more (a list may be empty).
template <typename Tuple>
std::array<Arg, std::tuple_size_v<Tuple> + 1> argsOf(const Tuple& values) {
    std::array<Arg, std::tuple_size_v<Tuple> + 1> args{};
    std::apply(
        [&args](auto... value) {
            size_t i = 0;
            ((args[i++] = argOf(value)), ...);
        },
        values);
    return args;
}

constexpr uint32_t kNoBuffer = 0xFFFFFFFFu;  // the offset of a null pointer

struct alignas(8) PartRecord {
    int64_t number;   // a value's number
    uint32_t offset;  // a pointer's bytes in the frame's data, or kNoBuffer
    uint32_t bytes;   // how many
};
static_assert(sizeof(PartRecord) == 16);

// Characters of an automation error's description: room for a 53 text that names four
// folders of long paths.
constexpr size_t kFaultText = 1024;

struct alignas(8) FrameHeader {
    int64_t result;  // what a call that returns more than a status returned
    uint32_t entry;  // the entry point, or a forwarded entry (kFirstForwarded on)
    int16_t status;  // the library's status
    int16_t reserved;
    int32_t fault;  // 0, or the automation error that the call raised instead of returning
    uint32_t faultLength;
    char16_t faultText[kFaultText];
    PartRecord parts[kMostParts];
};
// The same layout for a 32-bit and a 64-bit process.
static_assert(offsetof(FrameHeader, parts) == 2072 && sizeof(FrameHeader) == 2248);

constexpr size_t alignedUp(size_t n) { return (n + 7) & ~size_t(7); }

// Every buffer in a frame is followed by a trailer, a guard and then slack, as the component's
// own buffers are (BufferGuard.h): a library that writes past a buffer breaks the guard, and
// the rest of a short overrun stays in the trailer instead of reaching the next buffer.
constexpr size_t kFrameTrailer = kGuardTrailer;

// The room of a part in the frame: its bytes on an 8-byte boundary, then its trailer.
constexpr size_t roomOf(size_t bytes) { return alignedUp(bytes) + kFrameTrailer; }

// The most data any one call carries: its parts at their largest, each with its trailer.
constexpr size_t largestCall() {
    size_t most = 0;
    for (const Plan& plan : kPlans) {
        size_t sum = 0;
        for (size_t i = 0; i < plan.count; ++i)
            if (plan.parts[i].way != Way::Value) sum += roomOf(plan.parts[i].largest());
        most = sum > most ? sum : most;
    }
    return most;
}
constexpr size_t kFrameData = largestCall();

struct alignas(8) Frame {
    FrameHeader header;
    unsigned char data[kFrameData];
};
static_assert(offsetof(Frame, data) % 8 == 0);

// Where each part of a call lies in the frame's data, as one side settled it: the caller when
// it packs the call, the library's side once it has checked the frame. Each side keeps it in its
// own memory, so nothing the other process writes into the shared frame afterwards can move a
// buffer, grow it or point it elsewhere.
struct Layout {
    uint32_t entry = 0;
    std::array<PartRecord, kMostParts> parts{};
};

// What the library's side answered, copied out of the frame once, so that it cannot change
// between being checked and being used.
struct Answer {
    int64_t result = 0;
    int16_t status = 0;
    int32_t fault = 0;
    BStr faultText;
    bool recordsKept = true;  // the frame still names the call and its parts as the caller did
};

// ---- the caller's side ----

// Writes the call: numbers, and the bytes of every pointer that the library reads. Counts
// are clamped to each part's capacity. The layout is the caller's record of where it put
// each part, the only one it reads back by.
Layout putCall(Frame& frame, Entry entry, const Arg* args);
Layout putCall(Frame& frame, uint32_t id, const Plan& plan, const Arg* args);
// The answer in the frame, read once; its fault text clamped to its field. The library's side
// leaves the call's records as they came, so records that changed were written over there.
Answer readAnswer(const Frame& frame, const Layout& layout);
// Whether `code` is one that the library's side raises (the library's own, a refused call, an
// overrun, running out of memory); any other comes from a frame that was written over.
bool isCallFault(int32_t code);
// Raises the overrun error (49) when the call's records were written over, or else the
// answer's automation error, if it has one. Then copies back what the library
// filled into the caller's buffers, by the caller's layout: each no more than went over and
// no more than the count the library set for it (clamped to what went).
void takeParts(const Frame& frame, const Plan& plan, const Arg* args, const Layout& layout,
               const Answer& answer);
// The same for an entry point: the library's status.
int16_t takeResult(const Frame& frame, Entry entry, const Arg* args, const Layout& layout,
                   const Answer& answer);

// ---- the library's side ----

// Reads the frame's parts once into `layout` and tells whether they all lie inside its data,
// each on an 8-byte boundary within its plan's largest size.
bool readCall(const Frame& frame, const Plan& plan, Layout& layout);

// Argument `i` of the call as the library's parameter of type P takes it: a pointer into the
// frame's data (null for a null pointer), or the number.
template <typename P>
P argumentAt(Frame& frame, const Layout& layout, size_t i) {
    const PartRecord& record = layout.parts[i];
    if constexpr (std::is_pointer_v<P>) {
        if (record.offset == kNoBuffer) return nullptr;
        return reinterpret_cast<P>(frame.data + record.offset);
    } else {
        return static_cast<P>(record.number);
    }
}

// Clears the call's out buffers and sets the guard behind every buffer; tells afterwards
// whether they are all intact.
void setGuards(Frame& frame, const Plan& plan, const Layout& layout, const GuardValue& value);
bool guardsIntact(const Frame& frame, const Plan& plan, const Layout& layout,
                  const GuardValue& value);
void setFault(Frame& frame, int32_t code, const char16_t* text, size_t length);

// The calls a frame may name: the plan of a call's number (null for none), and the call made
// on the frame's buffers, which returns what the call returned (or raises its automation error).
class FrameCalls {
public:
    virtual const Plan* planOf(uint32_t id) const = 0;
    virtual int64_t make(uint32_t id, Frame& frame, const Layout& layout) = 0;

protected:
    ~FrameCalls() = default;
};

// Makes the call the frame names, on the frame's buffers; what it returned, or its automation
// error, goes into the frame. A frame whose parts do not fit the call's plan is refused the
// same way, and no call is made. A library that wrote past a buffer gives the overrun error (49).
void runCall(Frame& frame, FrameCalls& calls) noexcept;
// The same for the host's entry points, made on `library`: the result is the library's status.
void runCall(Frame& frame, HostLink& library) noexcept;

}  // namespace vantry::forwarding
