// Registering tags on a page: one name resolved by the host library per call, appended to
// the page's tag table.
#pragma once

#include <cstdint>

#include "automation/BStr.h"
#include "model/CallBuffers.h"
#include "model/Page.h"
#include "hostlink/HostLink.h"

namespace vantry {

// The registration proper on a page in use: the new handle (1 to 1200), -4 for a full page,
// -1 when the library refused the name with a status, -2 when it answered with a message.
int16_t registerTag(Page& page, HostLink& host, CallBuffers& scratch, const BStr& name,
                    int16_t detail, int16_t use, int16_t extra);

}  // namespace vantry
