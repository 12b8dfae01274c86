// Drives the reference walk that every reader of a client's VARIANT goes through first
// (platform/VariantReferences.h) over arbitrary variant trees: any type with or without the
// by-reference flag, null pointers, variables that refer to variables, chains and cycles.
// The VARIANT readers are Windows code; this is the same walk over a portable model of a
// VARIANT, followed by the read that the variant conversion makes of what the walk reached,
// each typed reference pointing at a buffer of exactly its type's size. A read through a null
// or short pointer is the sanitizer's to report; a broken rule of the walk ends the run.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vantry::fuzz {

// Input layout: a node count byte, then per node a type selector, a by-reference byte and a
// pointer byte (null, another node, or the node's own value).
void runVariantTrees(const uint8_t* data, size_t size);

}  // namespace vantry::fuzz
