// Reading a tag's value: the answer from the cache, else after creating the handles of newly
// registered tags (HandleCreation) and fetching their values (ValueFetch), else a single read
// (SingleRead) of what the cache does not hold.
#pragma once

#include <cstdint>

#include "automation/BStr.h"
#include "model/CallBuffers.h"
#include "model/Page.h"
#include "hostlink/HostLink.h"

namespace vantry {

// The value of tag `handle` as text, or a failure text beginning with "%". The call buffers are
// borrowed only when a host call is needed.
BStr readTag(Page& page, HostLink& host, CallBuffersOnDemand& scratch, int16_t handle);

}  // namespace vantry
