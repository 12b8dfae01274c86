// Reading one tag's value straight from the host, for a tag the value cache does not hold.
#include "tags/SingleRead.h"

#include "automation/TextConversion.h"
#include "hostlink/HostBuffers.h"
#include "tags/ValueFetch.h"

namespace vantry {

std::optional<BStr> singleAsciiRead(const Page& page, HostLink& host, CallBuffers& scratch,
                                    int16_t handle, int16_t& readStatus) {
    ValueText& values = scratch.freshValues();
    int16_t count = 1;
    int32_t bufSize = kValueBufSize;
    int16_t returned = 0;
    // The one-entry lists: the asked handle, its status and its length.
    auto& asked = scratch.freshSingleHandle();
    auto& status = scratch.freshSingleStatus();
    auto& length = scratch.freshSingleLength();
    asked.items = {handle};
    readStatus = host.hcgetas(&count, &bufSize, asked.data(), status.data(), &returned,
                              values.data(), length.data(), page.link.node());
    // Success without a returned value is no value: never shown as an empty one.
    if (readStatus != 0 || returned < 1) return std::nullopt;
    return values.cut(length.items[0]);
}

std::optional<BStr> singleRealRead(const Page& page, HostLink& host, CallBuffers& scratch,
                                   int16_t handle, int16_t& readStatus) {
    int16_t count = 1;
    auto& asked = scratch.freshSingleHandle();
    auto& value = scratch.freshSingleValue();
    asked.items = {handle};
    readStatus = host.hcgetre(&count, asked.data(), value.data(), page.link.node());
    // A library that lowered the count to 0 filled no value: the double is not the tag's.
    if (readStatus != 0 || count < 1) return std::nullopt;
    return doubleToText(value.items[0]);
}

}  // namespace vantry
