/*
 * Hands each input from the fuzzing engine to runConversions unchanged.
 */
#include <cstddef>
#include <cstdint>

#include "fuzz/ConversionDriver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vantry::fuzz::runConversions(data, size);
    return 0;
}
