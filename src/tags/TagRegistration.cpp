#include "tags/TagRegistration.h"

#include "hostlink/HostBuffers.h"

namespace vantry {

int16_t registerTag(Page& page, HostLink& host, CallBuffers& scratch, const BStr& name,
                    int16_t detail, int16_t use, int16_t extra) {
    if (page.tags.full()) return -4;
    HostText& copy = scratch.tagText().put(name);  // a name too long for it changes nothing
    int16_t nameLen = static_cast<int16_t>(copy.length());

    page.link.requestDetail(detail);

    HostMessage& msg = scratch.freshNameMsg();
    int16_t msgLen = 0;
    int16_t status = host.hcnm2id(copy.data(), &nameLen, msg.data(), &msgLen, page.tags.nextId(),
                                  page.link.node());
    if (status != 0) return -1;
    if (msgLen >= 1) return -2;

    // What the library left in the name's copy is what the table keeps.
    page.tags.add(copy.data(), static_cast<size_t>(copy.length()), use, extra);
    return page.tags.count();
}

}  // namespace vantry
