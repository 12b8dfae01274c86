#include "tags/TagReading.h"

#include <optional>

#include "tags/HandleCreation.h"
#include "tags/LinkErrorText.h"
#include "tags/SingleRead.h"
#include "tags/TagRegistration.h"

namespace vantry {
namespace {

// A cached read runs in ReadTag alone, which holds no buffer and hands no local's address to
// anyone: it goes without the stack protector's check, which would only watch the result that
// the caller owns, and keeps the time of every refresh. What holds a status or a failure text
// stays in the functions below, out of line and checked.

// The single read of a created tag that the cache does not hold, or the link error text of
// its failure.
[[gnu::noinline]] BStr ReadFromHost(const Page& page, int16_t handle, HostLink& host,
                                    HostScratch& scratch) {
    int16_t readStatus = 0;
    BStr value = page.tags.TagUse[static_cast<size_t>(handle - 1)] == kAsciiUse
                     ? SingleAsciiRead(page, handle, host, scratch, readStatus)
                     : SingleRealRead(page, handle, host, scratch, readStatus);
    if (readStatus != 0)
        value = LinkErrorText(handle, page.NodeNdx, readStatus, u" GETAS ", page.CreatedCnt);
    return value;
}

// The value of a created tag, from the cache where it holds one. Every result is built in the
// caller's place: this is the path of every refresh, inlined wherever it is called.
[[gnu::always_inline]] inline BStr ReadCreatedTag(const Page& page, int16_t handle,
                                                  HostLink& host, HostScratch& scratch) {
    const ValueCache& cache = page.cache;
    switch (page.tags.TagUse[static_cast<size_t>(handle - 1)]) {
        case kAsciiUse: {
            int16_t k = cache.FindAsciiSlot(handle);
            if (k >= 0) return cache.GetAsciiValue(k);
            break;
        }
        case kRealUse: {
            int16_t k = cache.FindRealSlot(handle);
            if (k >= 0) return cache.GetRealText(k);
            break;
        }
        case kSumUse:
            return u"SUM USE OK";
        default:
            return {};
    }
    return ReadFromHost(page, handle, host, scratch);
}

// The first read after registrations: their handles first, then the value.
[[gnu::noinline]] BStr CreateThenRead(Page& page, int16_t handle, HostLink& host,
                                      HostScratch& scratch) {
    if (std::optional<BStr> failure = CreatePendingHandles(page, handle, host, scratch))
        return *failure;
    return ReadCreatedTag(page, handle, host, scratch);
}

}  // namespace

void SortIntoFetchLists(Page& page, int16_t handle) {
    if (handle < 1 || handle > kTagEntries) return;
    switch (page.tags.TagUse[static_cast<size_t>(handle - 1)]) {
        case kAsciiUse:
            page.cache.appendAscii(handle);
            break;
        case kRealUse:
            page.cache.appendReal(handle);
            break;
        default:
            break;
    }
}

__attribute__((no_stack_protector))
BStr ReadTag(PageTable& pages, int16_t handle, int16_t p, HostLink& host, HostScratch& scratch) {
    if (handle < 1 || !pages.inUse(p) || handle > pages[p].TagCnt)
        return kInvalidEntry;
    Page& page = pages[p];
    if (page.TagCnt > page.CreatedCnt) return CreateThenRead(page, handle, host, scratch);
    return ReadCreatedTag(page, handle, host, scratch);
}

}  // namespace vantry
