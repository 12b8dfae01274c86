// Moving one tag to another at the host; both are resolved by name for this call only.
#include <array>

#include "displays/HostDisplays.h"
#include "hostlink/HostBuffers.h"
#include "model/TagTable.h"

namespace vantry {

BStr moveTags(const Page& page, HostLink& host, CallBuffers& scratch, const Variant& FromTagName,
              const Variant& ToTagName, int16_t Detail) {
    // The from identifier, then the to identifier, as one 16-byte block for the move.
    std::array<TagIdBlock, 2>& idPair = scratch.freshIdPair().items;
    static_assert(sizeof(idPair) == 16, "the identifier pair is two contiguous 8-byte blocks");
    // One message buffer and length serve both lookups, as the first lookup leaves them.
    HostMessage& msg = scratch.freshNameMsg();
    int16_t msgLen = 0;

    // The page's state is not checked: only its node is read, after each name's text. A name
    // that is an object gives its text by its default property, page code that may close the
    // page or open it again: the lookups go out on the connection the page has then.
    HostText& fromName = scratch.fromName().put(FromTagName.toText());
    int32_t node = page.link.node();
    int16_t nameLen = static_cast<int16_t>(fromName.length());
    int16_t status =
        host.hcnm2id(fromName.data(), &nameLen, msg.data(), &msgLen, idPair[0].data(), node);
    if (status != 0) return u"%MoveTags SysErr = " + decimal(status);
    if (msgLen > 0) return u"%From Tag Err - " + msg.cut(msgLen);

    HostText& toName = scratch.toName().put(ToTagName.toText());
    node = page.link.node();
    nameLen = static_cast<int16_t>(toName.length());
    status = host.hcnm2id(toName.data(), &nameLen, msg.data(), &msgLen, idPair[1].data(), node);
    if (status != 0) return u"%MoveTags SysErr = " + decimal(status);
    if (msgLen > 0) return u"%To Tag Err - " + msg.cut(msgLen);

    int16_t detail = Detail;
    int16_t count = 1;
    status = host.hcdmove(&detail, &count, idPair.data(), node);
    if (status != 0) return u"%MoveTags SysErr = " + decimal(status);
    return u"OK";
}

}  // namespace vantry
