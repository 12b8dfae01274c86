/*
 * Hands each input from the fuzzing engine to runVariantTrees unchanged.
 */
#include <cstddef>
#include <cstdint>

#include "fuzz/VariantTreeDriver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vantry::fuzz::runVariantTrees(data, size);
    return 0;
}
