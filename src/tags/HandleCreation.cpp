// Creating the host handles of newly registered tags, in batches, and loading their values.
#include "tags/HandleCreation.h"

#include <algorithm>
#include <array>

#include "hostlink/HostBuffers.h"
#include "tags/ValueFetch.h"

namespace vantry {
namespace {

using MessageBuffer = HostMessage;

struct Creation {
    int16_t status = 0;    // the read status: 0, or what stopped the creation
    int16_t problems = 0;  // the library's problem count, kept over every batch
    int16_t done = 0;      // tags the library dealt with in this creation
};

// Creates the host handles of every tag registered since the last creation, in calls of at
// most 400 tags, stopping at the first failure or report of problems.
//
// The library numbers a connection's handles in creation order, so the page's handles stay
// its numbers only if every batch that the library dealt with counts as created at once:
// whatever stops the creation, the next one goes on from the first tag it did not deal with.
Creation createHandles(Page& page, HostLink& host, CallBuffers& scratch, MessageBuffer& msg) {
    Creation c;
    auto& statuses = scratch.freshStatuses().items;
    page.cache.emptyBoth();

    while (page.tags.hasPending()) {
        const TagTable::PendingRun run = page.tags.pending();
        const int16_t asked = std::min<int16_t>(run.count, kCreateBatch);
        int16_t count = asked;
        HostText& text = scratch.tagText().put(u"ABCDEFG");
        int32_t textLen = text.length();
        c.status =
            host.hchcrea(page.link.detailSlot(), &count, run.ids, run.uses, run.extras, text.data(),
                         &textLen, msg.data(), &c.problems, statuses.data(), page.link.node());
        if (c.status != 0) return c;
        if (c.problems >= 1) {
            // The reporting batch was dealt with as far as the library left its count.
            count = std::clamp<int16_t>(count, 0, asked);
        } else if (count < 1 || count > asked) {
            c.status = kNoProgress;
            return c;
        }
        page.tags.markCreated(count);
        c.done = static_cast<int16_t>(c.done + count);
        if (c.problems >= 1) return c;
    }
    return c;
}

// "%" node "-HCREA-" and the first 32 bits of the asked tag's identifier, little-endian.
BStr creationFailureText(const Page& page, int16_t handle) {
    const TagIdBlock& id = page.tags.id(handle);
    uint32_t bits = 0;
    for (int i = 3; i >= 0; --i) bits = (bits << 8) | id[static_cast<size_t>(i)];
    return u"%" + decimal(page.link.node()) + u"-HCREA-" + decimal(static_cast<int32_t>(bits));
}

// A failed fetch empties its list, so those tags are read one by one; a fault leaves neither
// list holding handles whose values were not fetched.
void fetchNewValues(Page& page, HostLink& host, CallBuffers& scratch) {
    ValueCache& cache = page.cache;
    try {
        if (cache.asciiCount() > 0) FetchAsciiValues(page, host, scratch);
        if (cache.realCount() > 0) FetchRealValues(page, host);
    } catch (...) {
        cache.emptyBoth();
        throw;
    }
}

}  // namespace

std::optional<BStr> createPendingHandles(Page& page, HostLink& host, CallBuffers& scratch,
                                         int16_t handle) {
    MessageBuffer& msg = scratch.freshCreateMsg();
    const int16_t createdBefore = page.tags.created();
    Creation c = createHandles(page, host, scratch, msg);
    if (c.status != 0) return creationFailureText(page, handle);
    if (c.problems >= 1) return u"%" + msg.whole();

    for (int16_t i = 1; i <= c.done; ++i)
        page.sortIntoFetchLists(static_cast<int16_t>(createdBefore + i));
    fetchNewValues(page, host, scratch);
    return std::nullopt;
}

}  // namespace vantry
