// One page of a DBInterface object: its connection, its tags, their cached values and its
// queue of changed handles. Each part keeps its own rules; the page only composes them.
#pragma once

#include "model/PageConnection.h"
#include "model/TagTable.h"
#include "model/UpdateQueue.h"
#include "model/ValueCache.h"

namespace vantry {

struct Page {
    PageConnection link;
    TagTable tags;
    ValueCache cache;
    UpdateQueue updates;

    // Puts a tag into the cache's fetch list of its kind, by the use its table entry holds
    // (ASCII or real); other kinds, and handles without an entry, go into neither.
    void sortIntoFetchLists(int16_t handle) {
        if (handle < 1 || handle > kTagEntries) return;
        const int16_t use = tags.use(handle);
        if (use == kAsciiUse) cache.appendAscii(handle);
        if (use == kRealUse) cache.appendReal(handle);
    }

    VANTRY_GUARD_WALK(link_, tags_, cache_, updates_)

    bool operator==(const Page& o) const {
        return link == o.link && tags == o.tags && cache == o.cache && updates == o.updates;
    }
};

}  // namespace vantry
