// Reading a tag's value: handle creation for newly registered tags, the batch fetch of their
// values into the cache, answers from the cache, and single reads of what it does not hold.
#pragma once

#include <cstdint>

#include "automation/BStr.h"
#include "core/HostScratch.h"
#include "core/PageTable.h"
#include "hostlink/HostLink.h"

namespace vantry {

constexpr int16_t kAsciiUse = 1;
constexpr int16_t kRealUse = 2;
constexpr int16_t kCreateBatch = 400;  // tags per hchcrea call

// The value of tag `handle` on page p as text, or a failure text beginning with "%".
BStr ReadTag(PageTable& pages, int16_t handle, int16_t p, HostLink& host, HostScratch& scratch);

// Puts a tag into the fetch list of its kind (ASCII or real); other kinds go into neither.
void SortIntoFetchLists(Page& page, int16_t handle);

}  // namespace vantry
