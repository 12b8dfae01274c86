#include "fuzz/VariantTreeDriver.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "platform/VariantReferences.h"

namespace vantry::fuzz {
namespace {

// A VARIANT as the walk sees it: its type and the one pointer that a by-reference form holds
// (to the value, or, for a variable, to another VARIANT).
struct ModelVariant {
    uint16_t vt = 0;
    const void* pointer = nullptr;
};

struct ModelAccess {
    static uint16_t type(const ModelVariant& v) { return v.vt; }
    static const void* reference(const ModelVariant& v) { return v.pointer; }
    static const ModelVariant* referred(const ModelVariant& v) { return static_cast<const ModelVariant*>(v.pointer); }
};

constexpr uint16_t kVariant = 12;

// The bytes the conversion reads of a value of `base` type (VT_I2, VT_I4, ...); 0 for the
// types it hands to the runtime's copy whole.
size_t valueSize(uint16_t base) {
    if (base & 0x2000) return sizeof(void*);  // an array: its SAFEARRAY pointer
    switch (base) {
        case 2: case 11: return 2;            // I2, BOOL
        case 3: case 4: case 10: return 4;    // I4, R4, ERROR
        case 5: case 6: case 7: return 8;     // R8, CY, DATE
        case 8: case 9: case 13: return sizeof(void*);  // BSTR, DISPATCH, UNKNOWN
        case 14: return 16;                   // DECIMAL
        case 17: return 1;                    // UI1
        default: return 0;
    }
}

uint16_t typeOf(FuzzInput& in) {
    static const uint16_t kTypes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, kVariant, 13, 14, 17, 36, 0x200C, 0x7FFF};
    const uint8_t selector = in.byte();
    if (selector < 2 * sizeof kTypes / sizeof kTypes[0]) return kTypes[selector % (sizeof kTypes / sizeof kTypes[0])];
    return static_cast<uint16_t>(static_cast<uint16_t>(in.int16()) & ~variants::kByRef);  // any other type
}

[[noreturn]] void broken(const char* rule) {
    std::fprintf(stderr, "reference walk rule broken: %s\n", rule);
    std::abort();
}

void check(bool holds, const char* rule) {
    if (!holds) broken(rule);
}

// The walk from `arg`, and the read of what it reached.
void walk(const ModelVariant& arg) {
    const variants::Reached<ModelVariant> reached = variants::reachValue<ModelAccess>(arg);
    if (reached.reach != variants::Reach::Value) {
        check(reached.node == nullptr, "a refused walk reaches nothing");
        return;
    }
    const ModelVariant* v = reached.node;
    check(v != nullptr, "a value is reached");
    check(v->vt != variants::kVariable, "the value is never a variable");
    check(v == &arg || (arg.vt == variants::kVariable && v == arg.pointer), "the value is the argument or its variable's");
    if (!(v->vt & variants::kByRef)) return;
    check(v->pointer != nullptr, "a reached typed reference points somewhere");
    unsigned char value[16];
    std::memcpy(value, v->pointer, valueSize(static_cast<uint16_t>(v->vt & ~variants::kByRef)));
}

}  // namespace

void runVariantTrees(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    while (!in.empty()) {
        const size_t count = 1 + in.byte() % 8;
        std::vector<ModelVariant> nodes(count);  // not resized: nodes point at each other
        std::vector<std::unique_ptr<unsigned char[]>> values;
        for (ModelVariant& node : nodes) {
            const uint16_t base = typeOf(in);
            const bool byRef = in.byte() % 4 != 0;
            node.vt = byRef ? static_cast<uint16_t>(base | variants::kByRef) : base;
            const uint8_t target = in.byte();
            if (!byRef || target % 3 == 0) continue;  // a value, or a null reference
            if (base == kVariant) {
                node.pointer = &nodes[target % count];  // a variable: to any node, itself included
            } else {
                const size_t bytes = valueSize(base);
                values.emplace_back(new unsigned char[bytes ? bytes : 1]());
                node.pointer = values.back().get();
            }
        }
        for (const ModelVariant& node : nodes) walk(node);
    }
}

}  // namespace vantry::fuzz
