// Writing a tag's value at the host, given as text.
#pragma once

#include <cstdint>

#include "automation/BStr.h"
#include "model/CallBuffers.h"
#include "model/Page.h"
#include "hostlink/HostLink.h"

namespace vantry {

// The host's reply, or a failure text beginning with "%". Only tags whose host handles exist
// (1 to the created count) can be written. Changes nothing in the page.
BStr writeTag(const Page& page, HostLink& host, CallBuffers& scratch, const BStr& data,
              int16_t handle, int16_t subHandle);

}  // namespace vantry
