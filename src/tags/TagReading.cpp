#include "tags/TagReading.h"

#include <optional>

#include "tags/HandleCreation.h"
#include "tags/LinkErrorText.h"
#include "tags/SingleRead.h"
#include "tags/TagRegistration.h"

namespace vantry {
namespace {

// A cached read runs in readTag alone, which holds no buffer and hands no local's address to
// anyone: it goes without the stack protector's check, which would only watch the result that
// the caller owns, and keeps the time of every refresh. What holds a status or a failure text
// stays in the functions below, out of line and checked.

// The single read of a created tag that the cache does not hold, or the link error text of
// its failure.
[[gnu::noinline]] BStr readFromHost(const Page& page, HostLink& host, CallBuffers& scratch,
                                    int16_t handle) {
    int16_t readStatus = 0;
    std::optional<BStr> value = page.tags.use(handle) == kAsciiUse
                                    ? singleAsciiRead(page, host, scratch, handle, readStatus)
                                    : singleRealRead(page, host, scratch, handle, readStatus);
    if (!value)
        return linkErrorText(handle, page.link.node(), readStatus, u" GETAS ", page.tags.created());
    return *value;
}

// The value of a created tag, from the cache where it holds one. Every result is built in the
// caller's place: this is the path of every refresh, inlined wherever it is called.
[[gnu::always_inline]] inline BStr readCreatedTag(const Page& page, HostLink& host,
                                                  CallBuffersOnDemand& scratch, int16_t handle) {
    const ValueCache& cache = page.cache;
    switch (page.tags.use(handle)) {
        case kAsciiUse: {
            // A value that did not fit whole into the text buffer is read from the host.
            int16_t k = cache.FindAsciiSlot(handle);
            if (k >= 0 && cache.holdsWhole(k)) return cache.GetAsciiValue(k);
            break;
        }
        case kRealUse: {
            int16_t k = cache.FindRealSlot(handle);
            if (k >= 0) return cache.getRealText(k);
            break;
        }
        case kSumUse: return u"SUM USE OK";
        default: return {};
    }
    return readFromHost(page, host, scratch.buffers(), handle);
}

// The first read after registrations: their handles first, then the value.
[[gnu::noinline]] BStr createThenRead(Page& page, HostLink& host, CallBuffersOnDemand& scratch,
                                      int16_t handle) {
    if (std::optional<BStr> failure = createPendingHandles(page, host, scratch.buffers(), handle))
        return *failure;
    return readCreatedTag(page, host, scratch, handle);
}

}  // namespace

__attribute__((no_stack_protector)) BStr readTag(Page& page, HostLink& host,
                                                 CallBuffersOnDemand& scratch, int16_t handle) {
    if (handle < 1 || handle > page.tags.count()) return kInvalidEntry;
    if (page.tags.hasPending()) return createThenRead(page, host, scratch, handle);
    return readCreatedTag(page, host, scratch, handle);
}

}  // namespace vantry
