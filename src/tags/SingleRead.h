// Single reads: one host call for the value of one tag that is not in the value cache.
#pragma once

#include <cstdint>

#include "automation/BStr.h"
#include "model/HostScratch.h"
#include "model/Page.h"
#include "hostlink/HostLink.h"

namespace vantry {

// The value as text, or empty with `readStatus` set to the library's non-zero status.
BStr singleAsciiRead(const Page& page, HostLink& host, HostScratch& scratch, int16_t handle,
                     int16_t& readStatus);
BStr singleRealRead(const Page& page, HostLink& host, HostScratch& scratch, int16_t handle,
                    int16_t& readStatus);

}  // namespace vantry
