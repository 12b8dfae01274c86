#include "tags/UpdatePolling.h"

#include <array>

#include "core/Results.h"
#include "tags/TagReading.h"
#include "tags/ValueFetch.h"

namespace vantry {
namespace {

bool validHandle(int16_t h) { return h >= 1 && h <= kTagEntries; }

// Keeps the first min(count, 400) delivered handles that name a table entry, in order, so
// that no tag use is looked up outside the table and no 0 is taken for an empty queue.
void TakeDelivered(UpdateQueue& queue) {
    int16_t delivered = queue.UpdCnt < 0 ? int16_t(0) : queue.UpdCnt;
    if (delivered > kUpdateBatch) delivered = kUpdateBatch;
    int16_t kept = 0;
    for (int16_t i = 0; i < delivered; ++i) {
        int16_t h = queue.UpdList[static_cast<size_t>(i)];
        if (validHandle(h)) queue.UpdList[static_cast<size_t>(kept++)] = h;
    }
    queue.UpdCnt = kept;
    queue.UpdPos = 0;
}

// What both members do before polling: the in-use check, the idle reset, the queue, and
// emptying the fetch lists. False when `result` is settled without a poll.
bool StartUpdateCall(PageTable& pages, int16_t p, int16_t& result) {
    if (!pages.inUse(p)) {
        result = 0;
        return false;
    }
    Page& page = pages[p];
    page.IdleTicks = 0;
    result = PopUpdate(pages, p);
    if (result != 0 || page.CreatedCnt == 0) return false;
    // The cache is to hold exactly the tags that the coming polls find changed.
    page.cache.emptyBoth();
    return true;
}

}  // namespace

int16_t PopUpdate(PageTable& pages, int16_t p) {
    if (!pages.inUse(p)) return 0;
    UpdateQueue& queue = pages[p].updates;
    if (pages[p].CreatedCnt == 0 || queue.UpdPos == queue.UpdCnt) return 0;
    if (queue.UpdPos < 0 || queue.UpdPos >= queue.UpdCnt || queue.UpdPos >= kTagEntries) {
        queue.UpdCnt = 0;  // not a queue this code leaves behind: empty it
        queue.UpdPos = 0;
        return 0;
    }
    int16_t h = queue.UpdList[static_cast<size_t>(queue.UpdPos)];
    ++queue.UpdPos;
    if (queue.UpdPos == queue.UpdCnt) {
        queue.UpdPos = 0;
        queue.UpdCnt = 0;
    }
    return h;
}

int16_t QueueAllHandles(PageTable& pages, int16_t p) {
    Page& page = pages[p];
    UpdateQueue& queue = page.updates;
    const int16_t created = page.CreatedCnt > kTagEntries ? kTagEntries : page.CreatedCnt;
    for (int16_t h = 1; h <= created; ++h) queue.UpdList[static_cast<size_t>(h - 1)] = h;
    queue.UpdCnt = created < 0 ? int16_t(0) : created;
    queue.UpdPos = 0;  // a refill starts at entry 0
    return PopUpdate(pages, p);
}

int16_t PollUpdates(PageTable& pages, int16_t p, HostLink& host, HostScratch& scratch) {
    Page& page = pages[p];
    if (page.CreatedCnt <= 0) return 0;
    const int32_t node = page.NodeNdx;
    int16_t failure = 0;

    host.ClearWaitTime(node);
    int16_t block = host.quick_get_block(node);
    host.SetWaitTime(node);

    if (block > 0) {
        failure = -1;
        page.PageOpen = false;
    } else {
        if (host.WaitDone(node) == 0) return 0;

        scratch.UpdateScratch.items.fill(0);
        int16_t maxCount = kUpdateBatch;
        int16_t status = host.hcqupdt(&maxCount, &page.updates.UpdCnt, page.updates.UpdList.data(),
                                      scratch.UpdateScratch.data(), node);
        // The queue is made sound before anything else can throw. Only a partial delivery
        // means the host's signal can be cleared; with 400 (or a library that claims more)
        // the next poll collects the rest.
        const int16_t claimed = page.updates.UpdCnt;
        TakeDelivered(page.updates);
        if (claimed < kUpdateBatch) host.ClearWaitDone(node);

        if (status != 0) {
            failure = negated(status);
        } else {
            if (page.updates.UpdCnt <= 0) return 0;

            const int16_t delivered = page.updates.UpdCnt;
            for (int16_t i = 0; i < delivered; ++i)
                SortIntoFetchLists(page, page.updates.UpdList[static_cast<size_t>(i)]);

            ValueCache& cache = page.cache;
            try {
                if (cache.AsciiCnt > 0) {
                    int16_t s = FetchAsciiValues(page, host, scratch);
                    if (s != 0) {
                        failure = negated(s);
                        cache.emptyReal();  // its values were not fetched
                    }
                }
                if (failure == 0 && cache.RealCnt > 0) {
                    int16_t s = FetchRealValues(page, host);
                    if (s != 0) failure = negated(s);
                }
            } catch (...) {
                // The delivered handles stay queued; their values come by single reads.
                cache.emptyBoth();
                throw;
            }
            if (failure == 0) return PopUpdate(pages, p);
        }
    }

    // Failure: every handle is queued again; the first one is dropped.
    QueueAllHandles(pages, p);
    return failure;
}

int16_t NextUpdate(PageTable& pages, int16_t p, HostLink& host, HostScratch& scratch) {
    int16_t result = 0;
    if (!StartUpdateCall(pages, p, result)) return result;
    return PollUpdates(pages, p, host, scratch);
}

int16_t WaitForUpdate(PageTable& pages, int16_t p, HostLink& host, HostScratch& scratch,
                      EventPump& events) {
    int16_t result = 0;
    if (!StartUpdateCall(pages, p, result)) return result;
    // A tick or a call let through by the pump may close, trim or release pages: the state
    // is read again before every poll.
    for (int poll = 0; poll < kWaitPolls && pages.inUse(p) && pages[p].CreatedCnt > 0; ++poll) {
        result = PollUpdates(pages, p, host, scratch);
        if (result != 0) return result;
        events.PumpPending();
        int32_t pause = kPollPause;
        host.HSleep(&pause);
    }
    return 0;
}

}  // namespace vantry
