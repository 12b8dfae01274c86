// Reading a tag's value: handle creation for newly registered tags, the batch fetch of their
// values into the cache, answers from the cache, and single reads of what it does not hold.
#pragma once

#include <cstdint>

#include "automation/BStr.h"
#include "model/HostScratch.h"
#include "model/Page.h"
#include "hostlink/HostLink.h"

namespace vantry {

constexpr int16_t kAsciiUse = 1;
constexpr int16_t kRealUse = 2;
constexpr int16_t kCreateBatch = 400;  // tags per hchcrea call

// The value of tag `handle` as text, or a failure text beginning with "%".
BStr readTag(Page& page, HostLink& host, HostScratch& scratch, int16_t handle);

// Puts a tag into the fetch list of its kind (ASCII or real); other kinds go into neither.
void sortIntoFetchLists(Page& page, int16_t handle);

}  // namespace vantry
