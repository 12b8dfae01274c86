#include "tags/TagReading.h"

#include <optional>

#include "tags/HandleCreation.h"
#include "tags/LinkErrorText.h"
#include "tags/SingleRead.h"
#include "tags/TagRegistration.h"

namespace vantry {
namespace {

BStr ReadValue(const Page& page, int16_t handle, HostLink& host, int16_t& readStatus) {
    const ValueCache& cache = page.cache;
    switch (page.tags.TagUse[static_cast<size_t>(handle - 1)]) {
        case kAsciiUse: {
            int16_t k = cache.FindAsciiSlot(handle);
            return k >= 0 ? cache.GetAsciiValue(k) : SingleAsciiRead(page, handle, host, readStatus);
        }
        case kRealUse: {
            int16_t k = cache.FindRealSlot(handle);
            return k >= 0 ? cache.GetRealText(k)
                          : SingleRealRead(page, handle, host, readStatus);
        }
        case kSumUse:
            return u"SUM USE OK";
        default:
            return {};
    }
}

// The value, or the link error text of a failed single read. One named result, so it is
// built in the caller's place: this is the path of every refresh.
BStr ReadCreatedTag(const Page& page, int16_t handle, HostLink& host) {
    int16_t readStatus = 0;
    BStr value = ReadValue(page, handle, host, readStatus);
    if (readStatus != 0)
        value = LinkErrorText(handle, page.NodeNdx, readStatus, u" GETAS ", page.CreatedCnt);
    return value;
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

BStr ReadTag(PageTable& pages, int16_t handle, int16_t p, HostLink& host) {
    if (handle < 1 || !pages.inUse(p) || handle > pages[p].TagCnt)
        return kInvalidEntry;
    Page& page = pages[p];

    if (page.TagCnt > page.CreatedCnt) {
        if (std::optional<BStr> failure = CreatePendingHandles(page, handle, host)) return *failure;
    }
    return ReadCreatedTag(page, handle, host);
}

}  // namespace vantry
