// Update notification: a page's queue of changed handles, refilled by polling the host
// library, with the changed values fetched into the value cache.
#pragma once

#include <cstdint>

#include "core/HostScratch.h"
#include "core/PageTable.h"
#include "hostlink/HostLink.h"
#include "platform/Platform.h"

namespace vantry {

constexpr int16_t kUpdateBatch = 400;  // handles per hcqupdt call
constexpr int kWaitPolls = 20;         // polls of one GetNextUpdate
constexpr int32_t kPollPause = 500;    // milliseconds between them

// The next handle of page p's queue, or 0.
int16_t PopUpdate(PageTable& pages, int16_t p);

// Queues every created handle of page p in order and hands out the first.
int16_t QueueAllHandles(PageTable& pages, int16_t p);

// One poll of the host library: the first changed handle, 0 when nothing changed, or a
// negative failure code (the queue then holds handles 2 to CreatedCnt).
int16_t PollUpdates(PageTable& pages, int16_t p, HostLink& host, HostScratch& scratch);

// A changed handle of page p: from the queue, else from at most one poll.
int16_t NextUpdate(PageTable& pages, int16_t p, HostLink& host, HostScratch& scratch);

// The same, polling up to 20 times with the thread's events let through and a pause of half
// a second after each poll that found nothing.
int16_t WaitForUpdate(PageTable& pages, int16_t p, HostLink& host, HostScratch& scratch,
                      EventPump& events);

}  // namespace vantry
