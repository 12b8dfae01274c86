// Fetching the prompt under which an operator types a new value for a tag.
#include "core/DBInterface.h"
#include "displays/HostDisplays.h"
#include "hostlink/GuardedHostLink.h"
#include "hostlink/HostBuffers.h"

namespace vantry {

BStr entryPrompt(HostLink& host, HostScratch& scratch, const PageTable& pages, int16_t Handle,
                 int16_t SubHandle, int16_t PageNdx) {
    if (!pages.inUse(PageNdx)) return u"%Invalid PageNdx";
    const Page& page = pages[PageNdx];
    if (!displayHandleAccepted(page, Handle)) return u"%Invalid Handle";

    HostBuffer<80>& prompt = scratch.Prompt;
    prompt.preset(u"Whatever", ' ');
    int16_t handle = Handle;
    int16_t subHandle = SubHandle;
    int16_t number1 = 0;
    int16_t promptLen = 0;
    int16_t number2 = 0;

    int16_t status = host.hcientr(&handle, &subHandle, &number1, prompt.data(), &promptLen,
                                  &number2, page.NodeNdx);
    // Unlike GetChoice's, this link-error text has no blank before the status.
    if (status != 0) return u"% Link Error" + decimal(status);
    return decimal(number1) + u"/" + decimal(number2) + u"/" + prompt.cut(promptLen);
}

BStr DBInterface::EntryPrompt(int16_t Handle, int16_t PageNdx) {
    return doEntryPrompt(Handle, 0, PageNdx);
}

BStr DBInterface::doEntryPrompt(int16_t Handle, int16_t SubHandle, int16_t PageNdx) {
    return entryPrompt(*host_, *scratch_, *pages_, Handle, SubHandle, PageNdx);
}

}  // namespace vantry
