// What each host entry point's parameters carry, for a binding that makes the call in another
// process: for every pointer, which way its bytes go and how many there are. Kept beside the
// one entry list and checked against it when this header is compiled: every row of the list
// has a row here, in the same order, with one part per parameter, a pointer part for every
// pointer of the element size it points to, and counts read only from number parameters.
//
// A size is what the component's own buffers hold: a fixed buffer's size from hostlink.h, a
// text's length (and its NUL), or a list's element count before the call, never more than the
// capacity given. What comes back after the call is clamped to that same size, and where the
// library sets a count of what it filled (backBy), to that count as well.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "hostlink/HostLink.h"
#include "hostlink/HostLinkEntries.h"

namespace vantry::forwarding {

enum class Way : uint8_t {
    Value,  // by value: the number itself goes over
    In,     // the library reads it
    Out,    // the library fills it: it starts as NULs, as the component's cleared buffers do
    InOut,  // both
};

struct Part {
    Way way = Way::Value;
    uint16_t elementSize = 0;  // bytes of one element; 0 for a value
    int32_t capacity = 0;      // elements at the most
    int16_t countBy = -1;      // the parameter whose number before the call counts the elements
                               // (-1: always the capacity)
    int16_t backBy = -1;       // the parameter whose number after the call counts the elements
                               // that come back (-1: as many as went)
    uint8_t extra = 0;         // elements past the count that travel too (a text's NUL)
    // The rows name the counting parameters; the plan turns each name into its position.
    const char* countName = nullptr;
    const char* backName = nullptr;

    static constexpr int16_t kZeroEnded = -2;   // countBy of a NUL-terminated text
    static constexpr int16_t kNoSuchName = -3;  // a name that is no parameter of the entry

    // Bytes of the part for a count of `count` elements (already clamped).
    constexpr size_t bytes(int32_t count) const {
        return static_cast<size_t>(count + extra) * elementSize;
    }
    constexpr size_t largest() const { return bytes(capacity); }
};

// The longest text the component hands over: the most bytes a 16-bit length counts.
constexpr int32_t kLongestText = 32767;
// The longest list: a page's table, entries 0 to 1200.
constexpr int32_t kLongestList = 1201;

constexpr Part value() { return Part{}; }
// One number by reference.
template <typename T>
constexpr Part one(Way way = Way::InOut) {
    return Part{way, sizeof(T), 1, -1, -1, 0};
}
// A fixed buffer of `size` bytes.
constexpr Part bytes(Way way, int32_t size) { return Part{way, 1, size, -1, -1, 0}; }
// A list of T counted by parameter `countBy`, at most `capacity` long.
template <typename T>
constexpr Part list(Way way, int16_t countBy, int32_t capacity = kLongestList,
                    int16_t backBy = -1) {
    return Part{way, sizeof(T), capacity, countBy, backBy, 0};
}
// The same by the names of the parameters: `countBy` counts the elements that go (null:
// always the capacity), `backBy` after the call those that come back (null: as many as went).
template <typename T>
constexpr Part list(Way way, const char* countBy, int32_t capacity = kLongestList,
                    const char* backBy = nullptr) {
    Part part{way, sizeof(T), capacity, -1, -1, 0};
    part.countName = countBy;
    part.backName = backBy;
    return part;
}
// A NUL-terminated name the library only reads, at most `capacity` bytes with its NUL.
constexpr Part name(int32_t capacity = 256) {
    return Part{Way::In, 1, capacity - 1, Part::kZeroEnded, -1, 1};
}
// A writable 8-bit copy of a text, its length in the parameter named `countBy`, with its NUL
// after it.
constexpr Part text(const char* countBy) {
    Part part{Way::InOut, 1, kLongestText, -1, -1, 1};
    part.countName = countBy;
    return part;
}

// The longest value buffer of a batch read, and the fixed buffers' sizes, by their role; the
// call buffers (model/CallBuffers.h) check each against their own.
constexpr int32_t kValueBytes = 600;
constexpr int32_t kConnectMessage = 140;
constexpr int32_t kComMessage = 1000;
constexpr int32_t kHostMessage = 255;
constexpr int32_t kShortMessage = 120;
constexpr int32_t kPromptText = 80;
constexpr int32_t kTagId = 8;
constexpr int32_t kTagIdPair = 16;

constexpr Way In = Way::In;
constexpr Way Out = Way::Out;
constexpr Way InOut = Way::InOut;

// Laid out in columns, and kept so by the formatter:
// clang-format off
#define VANTRY_HOST_PARTS(X)                                                                    \
    X(GetNodeNdx, ())                                                                           \
    X(hciintr, (text("connectLen"), value(), one<int32_t>(In), bytes(Out, kConnectMessage),     \
                one<int16_t>(), value()))                                                       \
    X(hcbeuser, (text("domainLen"), one<int32_t>(), text("userLen"), one<int32_t>(),            \
                 bytes(Out, kConnectMessage), one<int16_t>(), value()))                         \
    X(hchdele, (one<int16_t>(), value()))                                                       \
    X(hctintr, (value()))                                                                       \
    X(GetLastComMsg, (bytes(Out, kComMessage), one<int16_t>()))                                 \
    X(hcnm2id, (text("nameLen"), one<int16_t>(), bytes(Out, kHostMessage), one<int16_t>(),      \
                bytes(InOut, kTagId), value()))                                                 \
    X(hchcrea, (one<int16_t>(), one<int16_t>(), list<uint64_t>(In, "count"),                    \
                list<int16_t>(In, "count"), list<int16_t>(In, "count"), text("textLen"),        \
                one<int32_t>(), bytes(Out, kHostMessage), one<int16_t>(),                       \
                list<int16_t>(Out, "count"), value()))                                          \
    X(hcgetas, (one<int16_t>(), one<int32_t>(), list<int16_t>(In, "count"),                     \
                list<int16_t>(Out, "count"), one<int16_t>(),                                    \
                list<char>(Out, "bufSize", kValueBytes),                                        \
                list<int16_t>(Out, "count", kLongestList, "returned"), value()))                \
    X(hcgetre, (one<int16_t>(), list<int16_t>(In, "count"),                                     \
                list<double>(Out, "count", kLongestList, "count"), value()))                    \
    X(hcputas, (one<int16_t>(), one<int16_t>(), text("valueLen"), one<int32_t>(),               \
                bytes(Out, kShortMessage), one<int16_t>(), bytes(Out, kShortMessage),           \
                one<int16_t>(), value()))                                                       \
    X(ClearWaitTime, (value()))                                                                 \
    X(quick_get_block, (value()))                                                               \
    X(SetWaitTime, (value()))                                                                   \
    X(WaitDone, (value()))                                                                      \
    X(hcqupdt, (one<int16_t>(), one<int16_t>(),                                                 \
                list<int16_t>(Out, "maxCount", kLongestList, "count"),                          \
                list<int16_t>(Out, nullptr, kLongestList), value()))                            \
    X(ClearWaitDone, (value()))                                                                 \
    X(HSleep, (one<int32_t>()))                                                                 \
    X(hchndnl, (one<int16_t>(), one<int16_t>(), one<int16_t>(), bytes(InOut, kValueBytes),      \
                one<int16_t>(), bytes(Out, kShortMessage), one<int16_t>(), value()))            \
    X(hcientr, (one<int16_t>(), one<int16_t>(), one<int16_t>(), bytes(InOut, kPromptText),      \
                one<int16_t>(), one<int16_t>(), value()))                                       \
    X(hcxdodo, (one<int16_t>(), one<int16_t>(), bytes(Out, kHostMessage), one<int16_t>(),       \
                bytes(Out, kHostMessage), one<int16_t>(), bytes(Out, kHostMessage),             \
                one<int32_t>(), value()))                                                       \
    X(hcdmove, (one<int16_t>(), one<int16_t>(), bytes(InOut, kTagIdPair), value()))
// clang-format on

// The entry points by their position in the list.
enum class Entry : uint8_t {
#define VANTRY_HOST_PARTS_ENTRY(entry, params, args, node) entry,
    VANTRY_HOST_ENTRIES(VANTRY_HOST_PARTS_ENTRY)
#undef VANTRY_HOST_PARTS_ENTRY
        Count
};
constexpr size_t kEntryCount = static_cast<size_t>(Entry::Count);
constexpr size_t kMostParts = 11;  // hchcrea's

struct Plan {
    const char* name;
    size_t count;  // parameters
    std::array<Part, kMostParts> parts;
};

template <typename... P>
constexpr size_t countOf(P...) {
    return sizeof...(P);
}

// Each entry's parameter list as the entry list writes it, for the names in its row.
inline constexpr std::array<const char*, kEntryCount> kParameterLists = {{
#define VANTRY_HOST_PARTS_PARAMS(entry, params, args, node) #params,
    VANTRY_HOST_ENTRIES(VANTRY_HOST_PARTS_PARAMS)
#undef VANTRY_HOST_PARTS_PARAMS
}};

namespace detail {

constexpr bool isNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Whether the word that starts at `word` is `name`.
constexpr bool isWord(const char* word, const char* name) {
    while (isNameChar(*word) && *word == *name) ++word, ++name;
    return !isNameChar(*word) && *name == '\0';
}

// The position of the parameter `name` in `params` ("(char* connect, int32_t connectLen, ...)"),
// whose names are the last word of each; kNoSuchName when none has it.
constexpr int16_t positionOf(const char* params, const char* name) {
    int16_t position = 0;
    const char* word = nullptr;  // the last word begun
    for (const char* c = params; *c != '\0'; ++c) {
        if (isNameChar(*c) && (c == params || !isNameChar(c[-1]))) word = c;
        if (*c != ',' && *c != ')') continue;
        if (word && isWord(word, name)) return position;
        ++position;
        word = nullptr;
    }
    return Part::kNoSuchName;
}

constexpr Plan named(Plan plan, const char* params) {
    for (size_t i = 0; i < plan.count; ++i) {
        Part& part = plan.parts[i];
        if (part.countName) part.countBy = positionOf(params, part.countName);
        if (part.backName) part.backBy = positionOf(params, part.backName);
    }
    return plan;
}

}  // namespace detail

#define VANTRY_HOST_PARTS_STRIP(...) __VA_ARGS__
#define VANTRY_HOST_PARTS_PLAN(entry, parts)                                                     \
    detail::named(                                                                               \
        Plan{#entry, countOf(VANTRY_HOST_PARTS_STRIP parts), {{VANTRY_HOST_PARTS_STRIP parts}}}, \
        kParameterLists[static_cast<size_t>(Entry::entry)]),
inline constexpr std::array<Plan, kEntryCount> kPlans = {
    {VANTRY_HOST_PARTS(VANTRY_HOST_PARTS_PLAN)}};
#undef VANTRY_HOST_PARTS_PLAN
#undef VANTRY_HOST_PARTS_STRIP

constexpr const Plan& planOf(Entry entry) { return kPlans[static_cast<size_t>(entry)]; }

// The checks against the entry list.
namespace detail {

struct Shape {
    bool pointer = false;
    size_t pointee = 0;   // bytes of what a pointer points to; 0 for void
    bool number = false;  // an integer, or a pointer to one
};

template <typename P>
constexpr Shape shapeOf() {
    if constexpr (std::is_pointer_v<P>) {
        using T = std::remove_pointer_t<P>;
        if constexpr (std::is_void_v<T>)
            return Shape{true, 0, false};
        else
            return Shape{true, sizeof(T), std::is_integral_v<T> && !std::is_same_v<T, char>};
    } else {
        return Shape{false, 0, std::is_integral_v<P>};
    }
}

template <typename M>
struct Signature;
template <typename... P>
struct Signature<int16_t (HostLink::*)(P...)> {
    static constexpr size_t count = sizeof...(P);
    static constexpr std::array<Shape, sizeof...(P) + 1> shapes{shapeOf<P>()..., Shape{}};
};

constexpr bool sameName(const char* a, const char* b) {
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}

// Whether parameter `index` of a signature is a number, and (for `pointer`) one by reference.
template <typename S>
constexpr bool countsBy(int16_t index, bool pointer) {
    if (index == Part::kNoSuchName) return false;
    if (index < 0) return true;
    if (static_cast<size_t>(index) >= S::count) return false;
    const Shape& shape = S::shapes[static_cast<size_t>(index)];
    return shape.number && (!pointer || shape.pointer);
}

template <typename S>
constexpr bool describesPart(const Part& part, const Shape& shape) {
    if ((part.way == Way::Value) == shape.pointer) return false;
    if (!shape.pointer) return true;
    if (part.elementSize == 0 || part.capacity < 1) return false;
    if (shape.pointee != 0 && shape.pointee != part.elementSize) return false;
    if (part.countBy == Part::kZeroEnded) return part.way == Way::In && shape.pointee == 1;
    return countsBy<S>(part.countBy, false) && countsBy<S>(part.backBy, true);
}

template <typename M>
constexpr bool describes(const Plan& plan) {
    using S = Signature<M>;
    if (plan.count != S::count) return false;
    for (size_t i = 0; i < S::count; ++i)
        if (!describesPart<S>(plan.parts[i], S::shapes[i])) return false;
    return true;
}

#define VANTRY_HOST_PARTS_CHECK(entry, params, args, node)                     \
    static_assert(sameName(planOf(Entry::entry).name, #entry),                 \
                  #entry ": the parts list has another entry in this place");  \
    static_assert(describes<decltype(&HostLink::entry)>(planOf(Entry::entry)), \
                  #entry ": its parts do not describe every parameter as it is declared");
VANTRY_HOST_ENTRIES(VANTRY_HOST_PARTS_CHECK)
#undef VANTRY_HOST_PARTS_CHECK

}  // namespace detail

}  // namespace vantry::forwarding
