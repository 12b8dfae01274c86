#include "model/UpdateQueue.h"

namespace vantry {
namespace {

bool namesEntry(int16_t h) { return h >= 1 && h <= kTagEntries; }

}  // namespace

int16_t UpdateQueue::pop() {
    if (UpdPos == UpdCnt) return 0;
    if (UpdPos < 0 || UpdPos >= UpdCnt || UpdPos >= kTagEntries) {
        clear();  // not a queue this code leaves behind: empty it
        return 0;
    }
    int16_t h = UpdList[static_cast<size_t>(UpdPos)];
    ++UpdPos;
    if (UpdPos == UpdCnt) clear();
    return h;
}

void UpdateQueue::takeDelivered() {
    // Only handles that name a table entry are kept, so that no tag use is looked up outside
    // the table and no 0 is taken for an empty queue.
    int16_t delivered = UpdCnt < 0 ? int16_t(0) : UpdCnt;
    if (delivered > kUpdateBatch) delivered = kUpdateBatch;
    int16_t kept = 0;
    for (int16_t i = 0; i < delivered; ++i) {
        int16_t h = UpdList[static_cast<size_t>(i)];
        if (namesEntry(h)) UpdList[static_cast<size_t>(kept++)] = h;
    }
    UpdCnt = kept;
    UpdPos = 0;
}

void UpdateQueue::refill(int16_t created) {
    if (created > kTagEntries) created = kTagEntries;
    for (int16_t h = 1; h <= created; ++h) UpdList[static_cast<size_t>(h - 1)] = h;
    UpdCnt = created < 0 ? int16_t(0) : created;
    UpdPos = 0;
}

}  // namespace vantry
