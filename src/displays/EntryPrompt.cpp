// Fetching the prompt under which an operator types a new value for a tag.
#include "displays/HostDisplays.h"
#include "hostlink/HostBuffers.h"

namespace vantry {

BStr entryPrompt(const Page& page, HostLink& host, CallBuffers& scratch, int16_t Handle,
                 int16_t SubHandle) {
    if (!displayHandleAccepted(page, Handle)) return u"%Invalid Handle";

    PromptText& prompt = scratch.freshPrompt();
    prompt.preset(u"Whatever", ' ');
    int16_t handle = Handle;
    int16_t subHandle = SubHandle;
    int16_t number1 = 0;
    int16_t promptLen = 0;
    int16_t number2 = 0;

    int16_t status = host.hcientr(&handle, &subHandle, &number1, prompt.data(), &promptLen,
                                  &number2, page.link.node());
    // Unlike GetChoice's, this link-error text has no blank before the status.
    if (status != 0) return u"% Link Error" + decimal(status);
    return decimal(number1) + u"/" + decimal(number2) + u"/" + prompt.cut(promptLen);
}

}  // namespace vantry
