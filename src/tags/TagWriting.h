// Writing a tag's value at the host, given as text.
#pragma once

#include <cstdint>

#include "automation/BStr.h"
#include "core/HostScratch.h"
#include "core/PageTable.h"
#include "hostlink/HostLink.h"

namespace vantry {

// The host's reply, or a failure text beginning with "%". Only tags whose host handles exist
// (1 to CreatedCnt) can be written. Changes nothing in the page.
BStr WriteTag(const PageTable& pages, const BStr& data, int16_t handle, int16_t subHandle,
              int16_t p, HostLink& host, HostScratch& scratch);

}  // namespace vantry
