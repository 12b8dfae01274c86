// The failure text of a tag read or write that the host library refused.
#pragma once

#include <cstdint>

#include "automation/BStr.h"

namespace vantry {

// "%" handle "/" node "/" then " Link Error " status for statuses up to 256 (negative ones
// included), or " HLink Error " status - 256 above it, then the operation (" GETAS ",
// " PUTAS ") and the page's created count.
BStr linkErrorText(int32_t handle, int32_t node, int32_t status, const BStr& operation,
                   int32_t createdCnt);

}  // namespace vantry
