// Update notification: a page's queue of changed handles, refilled by polling the host
// library, with the changed values fetched into the value cache. Every procedure works on a
// page in use; the waiting member's loop lies with the page table, which a wait may change.
#pragma once

#include <cstdint>

#include "hostlink/HostLink.h"
#include "model/CallBuffers.h"
#include "model/Page.h"

namespace vantry {

// The next handle of the page's queue, or 0.
int16_t PopUpdate(Page& page);

// Queues every created handle of the page in order and hands out the first.
int16_t QueueAllHandles(Page& page);

// What both update members do before polling: the idle reset, the queue, and emptying the
// fetch lists. False when `result` is settled without a poll.
bool startUpdateCall(Page& page, int16_t& result);

// One poll of the host library: the first changed handle, 0 when nothing changed, or a
// negative failure code (the queue then holds handles 2 to the created count).
int16_t PollUpdates(Page& page, HostLink& host, CallBuffers& scratch);

// A changed handle of the page: from the queue, else from at most one poll.
int16_t nextUpdate(Page& page, HostLink& host, CallBuffers& scratch);

}  // namespace vantry
