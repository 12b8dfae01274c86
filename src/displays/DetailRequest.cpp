// Carrying out the detail request of a tag at the host.
#include "displays/HostDisplays.h"
#include "hostlink/HostBuffers.h"

namespace vantry {

BStr detailRequest(const Page& page, HostLink& host, CallBuffers& scratch, int16_t Handle,
                   int16_t SubHandle) {
    // Pages test the whole text of this refusal, as of the page check's: it has no "%".
    if (!displayHandleAccepted(page, Handle)) return u"SetDetail - Invalid input Handle";

    int16_t handle = Handle;
    int16_t subHandle = SubHandle;
    HostMessage& err = scratch.freshDetailErr();
    int16_t errLen = 0;
    HostMessage& reply = scratch.freshDetailReply();
    int16_t replyLen = 0;
    // The library may fill it; nothing reads it.
    HostMessage& third = scratch.freshDetailThird();
    int32_t thirdLen = 0;

    int16_t status = host.hcxdodo(&handle, &subHandle, err.data(), &errLen, reply.data(), &replyLen,
                                  third.data(), &thirdLen, page.link.node());
    if (status != 0) return u"%XDODO Sys Err " + decimal(status);
    if (errLen != 0) return u"%" + err.cut(errLen);
    return reply.cut(replyLen);
}

}  // namespace vantry
