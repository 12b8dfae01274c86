// Carrying out the detail request of a tag at the host.
#include "core/DBInterface.h"
#include "displays/HostDisplays.h"
#include "hostlink/GuardedHostLink.h"
#include "hostlink/HostBuffers.h"

namespace vantry {

BStr detailRequest(HostLink& host, HostScratch& scratch, const PageTable& pages, int16_t Handle,
                   int16_t SubHandle, int16_t PageNdx) {
    // Pages test the whole text of these two refusals: they have no "%".
    if (!pages.inUse(PageNdx)) return u"SetDetail - Invalid input PageNdx";
    const Page& page = pages[PageNdx];
    if (!displayHandleAccepted(page, Handle)) return u"SetDetail - Invalid input Handle";

    int16_t handle = Handle;
    int16_t subHandle = SubHandle;
    HostBuffer<255>& err = scratch.DetailErr.clear();
    int16_t errLen = 0;
    HostBuffer<255>& reply = scratch.DetailReply.clear();
    int16_t replyLen = 0;
    // The library may fill it; nothing reads it.
    HostBuffer<255>& third = scratch.DetailThird.clear();
    int32_t thirdLen = 0;

    int16_t status = host.hcxdodo(&handle, &subHandle, err.data(), &errLen, reply.data(),
                                  &replyLen, third.data(), &thirdLen, page.NodeNdx);
    if (status != 0) return u"%XDODO Sys Err " + decimal(status);
    if (errLen != 0) return u"%" + err.cut(errLen);
    return reply.cut(replyLen);
}

BStr DBInterface::SetDetail(int16_t Handle, int16_t PageNdx) {
    return doSetDetail(Handle, 0, PageNdx);
}

BStr DBInterface::doSetDetail(int16_t Handle, int16_t SubHandle, int16_t PageNdx) {
    return detailRequest(*host_, *scratch_, *pages_, Handle, SubHandle, PageNdx);
}

}  // namespace vantry
