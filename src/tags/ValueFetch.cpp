#include "tags/ValueFetch.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "hostlink/HostBuffers.h"

namespace vantry {

static_assert(decltype(HostScratch::Values)::size == kValueBufSize);

int16_t FetchAsciiValues(Page& page, HostLink& host, HostScratch& scratch) {
    ValueCache& cache = page.cache;
    auto& statuses = scratch.Statuses.items;
    statuses.fill(0);
    HostBuffer<kValueBufSize>& values = scratch.Values.clear();
    int32_t collected = 0;  // characters appended so far; only the first 20000 are kept
    int16_t done = 0;
    int16_t status = 0;

    try {
        while (done < cache.AsciiCnt) {
            const int16_t n = std::min<int16_t>(cache.AsciiCnt - done, kAsciiBatch);
            int16_t count = n;
            int32_t bufSize = kValueBufSize;
            int16_t returned = 0;
            status = host.hcgetas(&count, &bufSize, &cache.AsciiList[done], statuses.data(),
                                  &returned, values.data(), &cache.AsciiLen[done], page.NodeNdx);
            if (status != 0) break;
            if (returned < 1 || returned > n) {
                status = kNoProgress;
                break;
            }

            int32_t sum = 0;
            for (int16_t i = done; i < done + returned; ++i) {
                if (cache.AsciiLen[i] < 0) throw AutomationError::invalidArgument();
                sum += cache.AsciiLen[i];
            }
            size_t take = cutCount(kValueBufSize, sum);
            if (collected < kAsciiBufSize) {
                size_t room = static_cast<size_t>(kAsciiBufSize - collected);
                std::memcpy(cache.AsciiBuf.data() + collected, values.data(), std::min(take, room));
            }
            collected += static_cast<int32_t>(take);
            done += returned;
        }
    } catch (...) {
        cache.emptyAscii();
        throw;
    }

    // Blanks after the last value, also after a failure (the list is empty then).
    int32_t kept = std::min(collected, kAsciiBufSize);
    std::fill(cache.AsciiBuf.begin() + kept, cache.AsciiBuf.end(), ' ');
    if (status != 0) cache.emptyAscii();
    cache.indexAscii();
    return status;
}

int16_t FetchRealValues(Page& page, HostLink& host) {
    ValueCache& cache = page.cache;
    // The count itself: a library that fills fewer values lowers it, so positions it left
    // alone are not served. It can never make the list longer than it was.
    const int16_t asked = cache.RealCnt;
    int16_t status = 0;
    try {
        status = host.hcgetre(&cache.RealCnt, cache.RealList.data(), cache.RealVal.data(),
                              page.NodeNdx);
    } catch (...) {
        cache.emptyReal();
        throw;
    }
    cache.RealCnt = std::clamp<int16_t>(cache.RealCnt, 0, asked);
    if (status != 0) cache.emptyReal();
    cache.indexReal();
    return status;
}

}  // namespace vantry
