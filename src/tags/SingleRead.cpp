// Reading one tag's value straight from the host, for a tag the value cache does not hold.
#include "tags/SingleRead.h"

#include "automation/TextConversion.h"
#include "hostlink/HostBuffers.h"
#include "tags/ValueFetch.h"

namespace vantry {

BStr singleAsciiRead(const Page& page, HostLink& host, HostScratch& scratch, int16_t handle,
                     int16_t& readStatus) {
    HostBuffer<kValueBufSize>& values = scratch.Values.clear();
    int16_t count = 1;
    int32_t bufSize = kValueBufSize;
    int16_t returned = 0;
    // The one-entry lists: the asked handle, its status and its length.
    scratch.SingleHandle.items = {handle};
    scratch.SingleStatus.items = {0};
    scratch.SingleLength.items = {0};
    readStatus = host.hcgetas(&count, &bufSize, scratch.SingleHandle.data(),
                              scratch.SingleStatus.data(), &returned, values.data(),
                              scratch.SingleLength.data(), page.link.node());
    return readStatus == 0 ? values.cut(scratch.SingleLength.items[0]) : BStr();
}

BStr singleRealRead(const Page& page, HostLink& host, HostScratch& scratch, int16_t handle,
                    int16_t& readStatus) {
    int16_t count = 1;
    scratch.SingleHandle.items = {handle};
    scratch.SingleValue.items = {0.0};
    readStatus = host.hcgetre(&count, scratch.SingleHandle.data(), scratch.SingleValue.data(),
                              page.link.node());
    return readStatus == 0 ? doubleToText(scratch.SingleValue.items[0]) : BStr();
}

}  // namespace vantry
