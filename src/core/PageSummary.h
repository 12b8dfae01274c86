// How many pages of one object stand in each state, and how many host nodes they hold: what
// the object last published to the process's live counters, so that each publication adds
// only what changed, without a lock, and the object's end takes its share away.
#pragma once

#include <atomic>
#include <cstdint>

#include "hostlink/LiveCounters.h"

namespace vantry {

struct PageSummary {
    int32_t inUse = 0, ready = 0, closed = 0, lost = 0;
    int32_t nodes = 0;  // a Gone page's node is counted until the page gives it up

    bool operator==(const PageSummary& o) const {
        return inUse == o.inUse && ready == o.ready && closed == o.closed && lost == o.lost &&
               nodes == o.nodes;
    }
};

class PageTable;

// The pages in use of `table`: a page keeping a node without a trusted connection (Lost or
// Gone) is lost, whatever handles it holds; any other as the table sees it.
PageSummary summarize(const PageTable& table);

// Adds to the counters what changed from `before` to `now`; a field that did not change costs
// no atomic operation.
inline void publishChange(LiveCounters& counters, const PageSummary& before,
                          const PageSummary& now) {
    auto add = [](std::atomic<int32_t>& counter, int32_t was, int32_t is) {
        if (is != was) counter.fetch_add(is - was, std::memory_order_relaxed);
    };
    add(counters.pagesInUse, before.inUse, now.inUse);
    add(counters.pagesReady, before.ready, now.ready);
    add(counters.pagesClosed, before.closed, now.closed);
    add(counters.pagesLost, before.lost, now.lost);
    add(counters.nodes, before.nodes, now.nodes);
}

}  // namespace vantry
