// Reading one tag's value straight from the host, for a tag the value cache does not hold.
#include "tags/SingleRead.h"

#include "automation/TextConversion.h"
#include "hostlink/HostBuffers.h"
#include "tags/ValueFetch.h"

namespace vantry {

BStr SingleAsciiRead(const Page& page, int16_t handle, HostLink& host, int16_t& readStatus) {
    HostBuffer<kValueBufSize> values;
    int16_t count = 1;
    int16_t bufSize = kValueBufSize;
    int16_t asked = handle;
    int16_t status = 0;
    int16_t returned = 0;
    int16_t length = 0;
    readStatus = host.hcgetas(&count, &bufSize, &asked, &status, &returned, values.data(), &length,
                              page.NodeNdx);
    return readStatus == 0 ? values.cut(length) : BStr();
}

BStr SingleRealRead(const Page& page, int16_t handle, HostLink& host, int16_t& readStatus) {
    int16_t count = 1;
    int16_t asked = handle;
    double value = 0.0;
    readStatus = host.hcgetre(&count, &asked, &value, page.NodeNdx);
    return readStatus == 0 ? doubleToText(value) : BStr();
}

}  // namespace vantry
