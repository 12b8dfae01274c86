#include "tags/ValueFetch.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "hostlink/HostBuffers.h"

namespace vantry {

static_assert(ValueText::size == kValueBufSize);

namespace {

// The characters that `returned` values from `first` on take in the value buffer. A negative
// length is the library's fault: AutomationError (invalid argument).
int32_t lengthSum(const AsciiFetchBuffers& list, int16_t first, int16_t returned) {
    int32_t sum = 0;
    for (int16_t i = first; i < first + returned; ++i) {
        if (list.lengths[i] < 0) throw AutomationError::invalidArgument();
        sum += list.lengths[i];
    }
    return sum;
}

// One hcgetas call for at most a batch of the list's handles from `done` on. Its status, or
// kNoProgress for a count or lengths that cannot be true; else the values are in `values`.
struct AsciiBatch {
    int16_t status = 0;
    int16_t returned = 0;
    int32_t chars = 0;
};

AsciiBatch fetchAsciiBatch(HostLink& host, CallBuffers& scratch, ValueText& values,
                           const AsciiFetchBuffers& list, int16_t done, int32_t node) {
    const int16_t n = std::min<int16_t>(static_cast<int16_t>(list.count - done), kAsciiBatch);
    int16_t count = n;
    int32_t bufSize = kValueBufSize;
    AsciiBatch batch;
    batch.status =
        host.hcgetas(&count, &bufSize, list.handles + done, scratch.freshStatuses().data(),
                     &batch.returned, values.data(), list.lengths + done, node);
    if (batch.status != 0) return batch;
    if (batch.returned < 1 || batch.returned > n) {
        batch.status = kNoProgress;
        return batch;
    }
    batch.chars = lengthSum(list, done, batch.returned);
    // Lengths that add up to more than the buffer holds cannot all be true: the values after
    // the cut would be read from another tag's place. The call counts as failed, and each tag
    // is read singly.
    if (batch.chars > kValueBufSize) batch.status = kNoProgress;
    return batch;
}

}  // namespace

int16_t FetchAsciiValues(Page& page, HostLink& host, CallBuffers& scratch) {
    const int32_t node = page.link.node();

    return page.cache.fetchAscii([&](const AsciiFetchBuffers& list) {
        int32_t collected = 0;  // characters appended so far; only the first 20000 are kept
        int16_t done = 0;
        int16_t status = 0;
        while (done < list.count && status == 0) {
            ValueText& values = scratch.freshValues();  // each batch's own
            const AsciiBatch batch = fetchAsciiBatch(host, scratch, values, list, done, node);
            status = batch.status;
            if (status != 0) break;
            if (collected < kAsciiBufSize) {
                const auto room = static_cast<size_t>(kAsciiBufSize - collected);
                std::memcpy(list.text + collected, values.data(),
                            std::min(static_cast<size_t>(batch.chars), room));
            }
            collected += batch.chars;
            done = static_cast<int16_t>(done + batch.returned);
        }
        // Blanks after the last value, also after a failure (the list is emptied then).
        const int32_t kept = std::min(collected, kAsciiBufSize);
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
