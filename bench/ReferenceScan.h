// The value cache read the plain way: scan the fetch list for the handle and add up the
// lengths before its slot. The benchmark compares the real cache against it.
#pragma once

#include <algorithm>

#include "automation/TextConversion.h"
#include "core/PageTable.h"

namespace vantry::bench {

inline BStr referenceCachedValue(const Page& page, int16_t handle) {
    const ValueCache& cache = page.cache;
    int16_t use = page.tags.use(handle);
    if (use == 4096) return u"SUM USE OK";
    if (use == 1) {
        for (int k = 0; k < cache.asciiCount(); ++k) {
            if (cache.asciiList()[static_cast<size_t>(k)] != handle) continue;
            int32_t start = 0;
            for (int j = 0; j < k; ++j) start += cache.asciiLengths()[static_cast<size_t>(j)];
            if (start >= kAsciiBufSize) return BStr();
            int32_t length = std::min<int32_t>(cache.asciiLengths()[static_cast<size_t>(k)], kAsciiBufSize - start);
            return fromCodePage(cache.asciiText().data() + start, static_cast<size_t>(length));
        }
    } else if (use == 2) {
        for (int k = 0; k < cache.realCount(); ++k)
            if (cache.realList()[static_cast<size_t>(k)] == handle) return doubleToText(cache.realValues()[static_cast<size_t>(k)]);
    }
    return BStr();
}

}  // namespace vantry::bench
