// Replays every file of a seed corpus through a fuzz target's driver, so the sanitizer trees
// check the roads that the seeds encode without needing the fuzzing engine.
//   vantry_corpus_replay pages|conversions|variant-trees DIR...
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz/ConversionDriver.h"
#include "fuzz/PageDriver.h"
#include "fuzz/VariantTreeDriver.h"

int main(int argc, char** argv) {
    // A mistyped mode would otherwise replay the seeds through the wrong driver and pass.
    auto driver = argc < 3                                 ? nullptr
                  : std::strcmp(argv[1], "pages") == 0       ? &vantry::fuzz::runPageSession
                  : std::strcmp(argv[1], "conversions") == 0 ? &vantry::fuzz::runConversions
                  : std::strcmp(argv[1], "variant-trees") == 0 ? &vantry::fuzz::runVariantTrees
                                                               : nullptr;
    if (!driver) {
        std::fprintf(stderr, "usage: %s pages|conversions|variant-trees DIR...\n", argv[0]);
        return 2;
    }
    int replayed = 0;
    for (int i = 2; i < argc; ++i) {
        for (const auto& entry : std::filesystem::directory_iterator(argv[i])) {
            if (!entry.is_regular_file()) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            driver(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
            ++replayed;
        }
    }
    std::printf("replayed %d corpus inputs\n", replayed);
    return replayed > 0 ? 0 : 1;
}
