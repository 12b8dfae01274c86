// The bytes of a DBInterface object's tables at their fixed sizes: what its memory is
// measured against.
#pragma once

#include <cstddef>

#include "model/Capacities.h"

namespace vantry::bench {

constexpr size_t kTableBytesPerPage = size_t(kTagEntries) * (kTagNameSize * 2  // TagNames, 16-bit characters
                                                             + 8               // TagId
                                                             + 2 + 2           // TagUse, TagExtra
                                                             + 2 + 2 + 2 + 8   // AsciiList/Len, RealList, RealVal
                                                             + 2)              // UpdList
                                      + size_t(kAsciiBufSize);                 // AsciiBuf
constexpr size_t kTableBytes = kTableBytesPerPage * kPageCount;
static_assert(kTableBytes == 1474728, "the tables' sizes changed");

}  // namespace vantry::bench
