#include "tags/UpdatePolling.h"

#include "model/Results.h"
#include "tags/ValueFetch.h"

namespace vantry {

int16_t PopUpdate(Page& page) {
    if (page.tags.created() == 0) return 0;
    return page.updates.pop();
}

int16_t QueueAllHandles(Page& page) {
    page.updates.refill(page.tags.created());
    return PopUpdate(page);
}

bool startUpdateCall(Page& page, int16_t& result) {
    page.link.resetIdle();
    result = PopUpdate(page);
    if (result != 0 || page.tags.created() == 0) return false;
    // The cache is to hold exactly the tags that the coming polls find changed.
    page.cache.emptyBoth();
    return true;
}

namespace {

// Whether the host reports the page's link cut (a block), asked without waiting.
bool linkCut(HostLink& host, int32_t node) {
    host.ClearWaitTime(node);
    const int16_t block = host.quick_get_block(node);
    host.SetWaitTime(node);
    return block > 0;
}

// Takes the changed handles the host delivers into the page's queue: the status of the call.
int16_t receiveUpdates(Page& page, HostLink& host, CallBuffers& scratch, int32_t node) {
    auto& updateScratch = scratch.freshUpdateScratch();
    int16_t maxCount = kUpdateBatch;
    int16_t claimed = 0;
    const int16_t status = page.updates.receive(
        [&](int16_t* count, int16_t* list) {
            return host.hcqupdt(&maxCount, count, list, updateScratch.data(), node);
        },
        claimed);
    // Only a partial delivery means the host's signal can be cleared; with 400 (or a
    // library that claims more) the next poll collects the rest.
    if (claimed < kUpdateBatch) host.ClearWaitDone(node);
    return status;
}

// Fetches the values of the delivered handles into the cache: 0, or the negated status
// that stopped a fetch.
int16_t fetchDelivered(Page& page, HostLink& host, CallBuffers& scratch) {
    const int16_t delivered = page.updates.count();
    for (int16_t i = 0; i < delivered; ++i)
        page.sortIntoFetchLists(page.updates.entries()[static_cast<size_t>(i)]);

    ValueCache& cache = page.cache;
    try {
        if (cache.asciiCount() > 0) {
            const int16_t s = FetchAsciiValues(page, host, scratch);
            if (s != 0) {
                cache.emptyReal();  // its values were not fetched
                return negated(s);
            }
        }
        if (cache.realCount() > 0) {
            const int16_t s = FetchRealValues(page, host);
            if (s != 0) return negated(s);
        }
    } catch (...) {
        // The delivered handles stay queued; their values come by single reads.
        cache.emptyBoth();
        throw;
    }
    return 0;
}

}  // namespace

int16_t PollUpdates(Page& page, HostLink& host, CallBuffers& scratch) {
    if (page.tags.created() <= 0) return 0;
    const int32_t node = page.link.node();
    int16_t failure = -1;
    if (linkCut(host, node)) {
        if (node != 0) page.link.lost();  // a page already Closed has no node to lose
    } else {
        if (host.WaitDone(node) == 0) return 0;
        const int16_t status = receiveUpdates(page, host, scratch, node);
        if (status == 0 && page.updates.empty()) return 0;
        failure = status != 0 ? negated(status) : fetchDelivered(page, host, scratch);
        if (failure == 0) return PopUpdate(page);
    }
    // Failure: every handle is queued again; the first one is dropped.
    QueueAllHandles(page);
    return failure;
}

int16_t nextUpdate(Page& page, HostLink& host, CallBuffers& scratch) {
    int16_t result = 0;
    if (!startUpdateCall(page, result)) return result;
    return PollUpdates(page, host, scratch);
}

}  // namespace vantry
