// The interactive host displays of a page: stepping through a tag's choices, fetching its
// entry prompt, carrying out its detail request and moving one tag to another. Each procedure
// works on the connection of a page that passed its page check and changes nothing in it.
#pragma once

#include <cstdint>

#include "automation/BStr.h"
#include "automation/Variant.h"
#include "model/CallBuffers.h"
#include "model/Page.h"
#include "hostlink/HostLink.h"

namespace vantry {

// The handles that the interactive members accept: 0 to CreatedCnt, handle 0 included.
inline bool displayHandleAccepted(const Page& page, int16_t Handle) {
    return Handle >= 0 && Handle <= page.tags.created();
}

// What a page outside the members' page check answers: choices, prompts and moves share one
// text; pages test the whole text of the detail request's, which has no "%".
constexpr const char16_t* kInvalidDisplayPage = u"%Invalid PageNdx";
constexpr const char16_t* kInvalidDetailPage = u"SetDetail - Invalid input PageNdx";

// Choices and prompts take a page in use; the move takes any page in range.
BStr getChoice(const Page& page, HostLink& host, CallBuffers& scratch, int16_t Handle,
               const BStr& CurrentChoice, int16_t Direction);

BStr entryPrompt(const Page& page, HostLink& host, CallBuffers& scratch, int16_t Handle,
                 int16_t SubHandle);

BStr detailRequest(const Page& page, HostLink& host, CallBuffers& scratch, int16_t Handle,
                   int16_t SubHandle);

BStr moveTags(const Page& page, HostLink& host, CallBuffers& scratch, const Variant& FromTagName,
              const Variant& ToTagName, int16_t Detail);

}  // namespace vantry
