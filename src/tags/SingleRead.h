// Single reads: one host call for the value of one tag that is not in the value cache.
#pragma once

#include <cstdint>
#include <optional>

#include "automation/BStr.h"
#include "model/CallBuffers.h"
#include "model/Page.h"
#include "hostlink/HostLink.h"

namespace vantry {

// The value as text, or none when the read failed: `readStatus` is then the library's status,
// which is 0 when it answered success but delivered no value.
std::optional<BStr> singleAsciiRead(const Page& page, HostLink& host, CallBuffers& scratch,
                                    int16_t handle, int16_t& readStatus);
std::optional<BStr> singleRealRead(const Page& page, HostLink& host, CallBuffers& scratch,
                                   int16_t handle, int16_t& readStatus);

}  // namespace vantry
