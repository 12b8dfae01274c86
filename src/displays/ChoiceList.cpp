// Stepping through the choices that the host offers for a tag.
#include "displays/HostDisplays.h"
#include "hostlink/HostBuffers.h"

namespace vantry {

BStr getChoice(const Page& page, HostLink& host, CallBuffers& scratch, int16_t Handle,
               const BStr& CurrentChoice, int16_t Direction) {
    if (!displayHandleAccepted(page, Handle)) return u"%Invalid Handle";

    ValueText& choice = scratch.freshChoice();
    // The buffer holds at most 600 bytes of a longer choice; the library is told no more
    // than it holds.
    int16_t choiceLen = static_cast<int16_t>(choice.preset(CurrentChoice, ' '));
    int16_t handle = Handle;
    int16_t subHandle = 0;
    int16_t direction = Direction;
    ShortMessage& err = scratch.freshChoiceErr();
    int16_t errLen = 0;

    int16_t status = host.hchndnl(&handle, &subHandle, &direction, choice.data(), &choiceLen,
                                  err.data(), &errLen, page.link.node());
    if (status != 0) return u"% Link Error " + decimal(status);
    // A length of 0 or below means no error text: it is tested, not cut.
    if (errLen > 0) return u"%" + err.cut(errLen);
    return choice.cut(choiceLen);
}

}  // namespace vantry
