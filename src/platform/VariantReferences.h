// How far the references of a variant handed in from outside may be followed. A typed
// reference (VT_BYREF with a value's type) points at its value; a variable
// (VT_BYREF|VT_VARIANT, as a script passes it) points at a variant that holds the value itself
// or by a typed reference, and never at another variable. Anything that reads through such a
// variant walks it with this first: a null pointer at the step it is met, or a variable that
// refers to a variable, ends the walk before anything is read through it.
//
// The walk is written once over an accessor, so that the platform's VARIANT and the portable
// model of one that the variant tree fuzzer builds share it.
#pragma once

#include <cstdint>

namespace vantry::variants {

constexpr uint16_t kByRef = 0x4000;          // VT_BYREF
constexpr uint16_t kVariable = kByRef | 12;  // VT_BYREF|VT_VARIANT

enum class Reach : uint8_t {
    Value,               // the value may be read: by value, or through a pointer that is not null
    NullReference,       // a reference on the way is null
    VariableToVariable,  // a variable refers to another variable
};

template <typename Node>
struct Reached {
    Reach reach;
    const Node* node;  // the variant that holds the value or the typed reference; null unless reach
                       // is Value
};

// `Access` reads one node: `static uint16_t type(const Node&)`, `static const void*
// reference(const Node&)` (the pointer of a by-reference node) and `static const Node*
// referred(const Node&)` (the variant a variable points at).
template <typename Access, typename Node>
Reached<Node> reachValue(const Node& arg) {
    const Node* v = &arg;
    if (Access::type(*v) == kVariable) {
        v = Access::referred(*v);
        if (!v) return {Reach::NullReference, nullptr};
        if (Access::type(*v) == kVariable) return {Reach::VariableToVariable, nullptr};
    }
    if ((Access::type(*v) & kByRef) && !Access::reference(*v))
        return {Reach::NullReference, nullptr};
    return {Reach::Value, v};
}

}  // namespace vantry::variants
