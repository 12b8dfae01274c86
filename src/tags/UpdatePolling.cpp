#include "tags/UpdatePolling.h"

#include "model/Results.h"
#include "tags/TagReading.h"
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

int16_t PollUpdates(Page& page, HostLink& host, HostScratch& scratch) {
    if (page.tags.created() <= 0) return 0;
    const int32_t node = page.link.node();
    int16_t failure = 0;

    host.ClearWaitTime(node);
    int16_t block = host.quick_get_block(node);
    host.SetWaitTime(node);

    if (block > 0) {
        failure = -1;
        page.link.lost();
    } else {
        if (host.WaitDone(node) == 0) return 0;

        scratch.updateScratch.items.fill(0);
        int16_t maxCount = kUpdateBatch;
        int16_t claimed = 0;
        int16_t status = page.updates.receive(
            [&](int16_t* count, int16_t* list) {
                return host.hcqupdt(&maxCount, count, list, scratch.updateScratch.data(), node);
            },
            claimed);
        // Only a partial delivery means the host's signal can be cleared; with 400 (or a
        // library that claims more) the next poll collects the rest.
        if (claimed < kUpdateBatch) host.ClearWaitDone(node);

        if (status != 0) {
            failure = negated(status);
        } else {
            if (page.updates.empty()) return 0;

            const int16_t delivered = page.updates.count();
            for (int16_t i = 0; i < delivered; ++i)
                sortIntoFetchLists(page, page.updates.entries()[static_cast<size_t>(i)]);

            ValueCache& cache = page.cache;
            try {
                if (cache.asciiCount() > 0) {
                    int16_t s = FetchAsciiValues(page, host, scratch);
                    if (s != 0) {
                        failure = negated(s);
                        cache.emptyReal();  // its values were not fetched
                    }
                }
                if (failure == 0 && cache.realCount() > 0) {
                    int16_t s = FetchRealValues(page, host);
                    if (s != 0) failure = negated(s);
                }
            } catch (...) {
                // The delivered handles stay queued; their values come by single reads.
                cache.emptyBoth();
                throw;
            }
            if (failure == 0) return PopUpdate(page);
        }
    }

    // Failure: every handle is queued again; the first one is dropped.
    QueueAllHandles(page);
    return failure;
}

int16_t nextUpdate(Page& page, HostLink& host, HostScratch& scratch) {
    int16_t result = 0;
    if (!startUpdateCall(page, result)) return result;
    return PollUpdates(page, host, scratch);
}

}  // namespace vantry
