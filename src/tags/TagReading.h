// Reading a tag's value: handle creation for newly registered tags, the batch fetch of their
// values into the cache, answers from the cache, and single reads of what it does not hold.
#pragma once

#include <cstdint>

#include "automation/BStr.h"
#include "model/HostScratch.h"
#include "model/Page.h"
#include "hostlink/HostLink.h"

namespace vantry {

// The value of tag `handle` as text, or a failure text beginning with "%".
BStr readTag(Page& page, HostLink& host, HostScratch& scratch, int16_t handle);

}  // namespace vantry
