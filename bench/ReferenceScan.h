// The value cache read the plain way: scan the fetch list for the handle and add up the
// lengths before its slot. The benchmark compares the real cache against it.
#pragma once

#include <algorithm>

#include "automation/TextConversion.h"
#include "core/PageTable.h"

namespace vantry::bench {

inline BStr referenceCachedValue(const Page& page, int16_t handle) {
    const ValueCache& cache = page.cache;
    if (page.tags.TagUse[handle - 1] == 1) {
        for (int k = 0; k < cache.AsciiCnt; ++k) {
            if (cache.AsciiList[k] != handle) continue;
            int32_t start = 0;
            for (int j = 0; j < k; ++j) start += cache.AsciiLen[j];
            if (start >= kAsciiBufSize) return BStr();
            int32_t length = std::min<int32_t>(cache.AsciiLen[k], kAsciiBufSize - start);
            return fromCodePage(cache.AsciiBuf.data() + start, static_cast<size_t>(length));
        }
    } else {
        for (int k = 0; k < cache.RealCnt; ++k)
            if (cache.RealList[k] == handle) return doubleToText(cache.RealVal[k]);
    }
    return BStr();
}

}  // namespace vantry::bench
