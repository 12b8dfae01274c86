/*
 * Hands each input from the fuzzing engine to runPageSession unchanged.
 */
#include <cstddef>
#include <cstdint>

#include "fuzz/PageDriver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vantry::fuzz::runPageSession(data, size);
    return 0;
}
