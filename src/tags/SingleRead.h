// Single reads: one host call for the value of one tag that is not in the value cache.
#pragma once

#include <cstdint>

#include "automation/BStr.h"
#include "core/HostScratch.h"
#include "core/PageTable.h"
#include "hostlink/HostLink.h"

namespace vantry {

// The value as text, or empty with `readStatus` set to the library's non-zero status.
BStr SingleAsciiRead(const Page& page, int16_t handle, HostLink& host, HostScratch& scratch,
                     int16_t& readStatus);
BStr SingleRealRead(const Page& page, int16_t handle, HostLink& host, HostScratch& scratch,
                    int16_t& readStatus);

}  // namespace vantry
