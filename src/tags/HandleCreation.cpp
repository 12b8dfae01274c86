// Creating the host handles of newly registered tags, in batches, and loading their values.
#include "tags/HandleCreation.h"

#include <algorithm>
#include <array>

#include "hostlink/HostBuffers.h"
#include "tags/TagReading.h"
#include "tags/ValueFetch.h"

namespace vantry {
namespace {

using MessageBuffer = HostBuffer<255>;

struct Creation {
    int16_t status = 0;    // the read status: 0, or what stopped the creation
    int16_t problems = 0;  // the library's problem count, kept over every batch
    int16_t done = 0;      // tags dealt with
};

// Creates the host handles of every tag registered since the last creation, in calls of at
// most 400 tags, stopping at the first failure or report of problems.
Creation CreateHandles(Page& page, HostLink& host, MessageBuffer& msg) {
    Creation c;
    std::array<int16_t, kTagEntries> statuses{};
    int16_t remaining = page.TagCnt - page.CreatedCnt;
    page.cache.emptyBoth();

    while (remaining > 0) {
        const size_t first = static_cast<size_t>(page.CreatedCnt + c.done);
        int16_t count = std::min(remaining, kCreateBatch);
        HostText text(u"ABCDEFG");
        int16_t textLen = 7;
        c.status = host.hchcrea(&page.PageDetail, &count, page.tags.TagId[first].data(),
                                &page.tags.TagUse[first], &page.tags.TagExtra[first], text.data(),
                                &textLen, msg.data(), &c.problems, statuses.data(), page.NodeNdx);
        if (c.status != 0 || c.problems >= 1) return c;
        if (count < 1 || count > remaining) {
            c.status = kNoProgress;
            return c;
        }
        remaining -= count;
        c.done += count;
    }
    return c;
}

// "%" node "-HCREA-" and the first 32 bits of the asked tag's identifier, little-endian.
BStr CreationFailureText(const Page& page, int16_t handle) {
    const TagIdBlock& id = page.tags.TagId[static_cast<size_t>(handle - 1)];
    uint32_t bits = 0;
    for (int i = 3; i >= 0; --i) bits = (bits << 8) | id[static_cast<size_t>(i)];
    return u"%" + decimal(page.NodeNdx) + u"-HCREA-" + decimal(static_cast<int32_t>(bits));
}

// A failed fetch empties its list, so those tags are read one by one; a fault leaves neither
// list holding handles whose values were not fetched.
void FetchNewValues(Page& page, HostLink& host) {
    ValueCache& cache = page.cache;
    try {
        if (cache.AsciiCnt > 0) FetchAsciiValues(page, host);
        if (cache.RealCnt > 0) FetchRealValues(page, host);
    } catch (...) {
        cache.emptyBoth();
        throw;
    }
}

}  // namespace

std::optional<BStr> CreatePendingHandles(Page& page, int16_t handle, HostLink& host) {
    MessageBuffer msg;
    Creation c = CreateHandles(page, host, msg);
    if (c.status != 0) return CreationFailureText(page, handle);

    // The host holds these handles now: count them before anything below can raise, so a
    // retry never creates them twice.
    const int16_t createdBefore = page.CreatedCnt;
    page.CreatedCnt = page.TagCnt;
    if (c.problems >= 1) return u"%" + msg.whole();

    for (int16_t i = 1; i <= c.done; ++i)
        SortIntoFetchLists(page, static_cast<int16_t>(createdBefore + i));
    FetchNewValues(page, host);
    return std::nullopt;
}

}  // namespace vantry
