// Creating the host handles of a page's newly registered tags. Kept out of the read path:
// a cached read must not pay for the creation's buffers.
#pragma once

#include <cstdint>
#include <optional>

#include "automation/BStr.h"
#include "model/CallBuffers.h"
#include "model/Page.h"
#include "hostlink/HostLink.h"

namespace vantry {

// Creates the handles of every tag registered since the last creation (batches of at most
// 400), sorts them into the fetch lists and fetches their values. The failure text that
// ends the read of `handle` ("-HCREA-" or the problems message), or nothing.
std::optional<BStr> createPendingHandles(Page& page, HostLink& host, CallBuffers& scratch,
                                         int16_t handle);

}  // namespace vantry
