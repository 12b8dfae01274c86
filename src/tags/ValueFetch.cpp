#include "tags/ValueFetch.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "hostlink/HostBuffers.h"

namespace vantry {

static_assert(decltype(HostScratch::values)::size == kValueBufSize);

int16_t FetchAsciiValues(Page& page, HostLink& host, HostScratch& scratch) {
    auto& statuses = scratch.statuses.items;
    statuses.fill(0);
    HostBuffer<kValueBufSize>& values = scratch.values.clear();
    const int32_t node = page.link.node();

    return page.cache.fetchAscii([&](const AsciiFetchBuffers& list) {
        int32_t collected = 0;  // characters appended so far; only the first 20000 are kept
        int16_t done = 0;
        int16_t status = 0;
        while (done < list.count) {
            const int16_t n = std::min<int16_t>(list.count - done, kAsciiBatch);
            int16_t count = n;
            int32_t bufSize = kValueBufSize;
            int16_t returned = 0;
            status = host.hcgetas(&count, &bufSize, list.handles + done, statuses.data(),
                                  &returned, values.data(), list.lengths + done, node);
            if (status != 0) break;
            if (returned < 1 || returned > n) {
                status = kNoProgress;
                break;
            }

            int32_t sum = 0;
            for (int16_t i = done; i < done + returned; ++i) {
                if (list.lengths[i] < 0) throw AutomationError::invalidArgument();
                sum += list.lengths[i];
            }
            // Lengths that add up to more than the buffer holds cannot all be true: the
            // values after the cut would be read from another tag's place. The call counts
            // as failed, and each tag is read singly.
            if (sum > kValueBufSize) {
                status = kNoProgress;
                break;
            }
            const auto take = static_cast<size_t>(sum);
            if (collected < kAsciiBufSize) {
                size_t room = static_cast<size_t>(kAsciiBufSize - collected);
                std::memcpy(list.text + collected, values.data(), std::min(take, room));
            }
            collected += static_cast<int32_t>(take);
            done += returned;
        }
        // Blanks after the last value, also after a failure (the list is emptied then).
        int32_t kept = std::min(collected, kAsciiBufSize);
        std::fill(list.text + kept, list.text + kAsciiBufSize, ' ');
        return status;
    });
}

int16_t FetchRealValues(Page& page, HostLink& host) {
    const int32_t node = page.link.node();
    return page.cache.fetchReal([&](const RealFetchBuffers& list) {
        return host.hcgetre(list.count, list.handles, list.values, node);
    });
}

}  // namespace vantry
