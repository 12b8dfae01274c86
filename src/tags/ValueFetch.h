// The batch fetches that fill the value cache of a page: every handle of the ASCII fetch
// list, or of the real fetch list, read from the host library.
#pragma once

#include <cstdint>

#include "model/CallBuffers.h"
#include "model/Page.h"
#include "hostlink/HostLink.h"

namespace vantry {

// Reads the values of the whole ASCII fetch list into the cache, in calls of at
// most 100 handles. 0, or the status that stopped it; the list is then empty. A negative
// length from the library empties the list and raises AutomationError (invalid argument).
int16_t FetchAsciiValues(Page& page, HostLink& host, CallBuffers& scratch);

// Reads the values of the whole real fetch list into the cache, in one call. 0, or the status
// of the call; the list is then empty.
int16_t FetchRealValues(Page& page, HostLink& host);

}  // namespace vantry
