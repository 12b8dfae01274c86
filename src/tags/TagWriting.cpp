/*
 * Sends one text value to the host in a single call and turns the outcome, a status, an error
 * message or a reply, into the returned text.
 */
#include "tags/TagWriting.h"

#include "hostlink/HostBuffers.h"
#include "tags/LinkErrorText.h"

namespace vantry {

BStr writeTag(const Page& page, HostLink& host, CallBuffers& scratch, const BStr& data,
              int16_t handle, int16_t subHandle) {
    // With 5 tags registered but only 3 created, handle 4 is refused here, before the host is
    // called.
    if (handle <= 0 || handle > page.tags.created()) return kInvalidEntry;
    const int32_t node = page.link.node();

    HostText& value = scratch.tagText().put(data);
    int32_t valueLen = value.length();
    ShortMessage& err = scratch.freshPutErr();
    int16_t errLen = 0;
    ShortMessage& reply = scratch.freshPutReply();
    int16_t replyLen = 0;
    // Handed over by reference: the failure text shows the handle as the library left it.
    int16_t tagHandle = handle;
    int16_t sub = subHandle;
    int16_t status = host.hcputas(&tagHandle, &sub, value.data(), &valueLen, err.data(), &errLen,
                                  reply.data(), &replyLen, node);
    if (status != 0) return linkErrorText(tagHandle, node, status, u" PUTAS ", page.tags.created());
    // A nonzero status has already returned, so it outranks any message left here.
    if (errLen != 0) return u"%" + err.cut(errLen);
    return reply.cut(replyLen);
}

}  // namespace vantry
