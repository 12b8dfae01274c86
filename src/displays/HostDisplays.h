// The interactive host displays of a page: stepping through a tag's choices, fetching its
// entry prompt, carrying out its detail request and moving one tag to another. Each procedure
// works on the page's connection and reads the page table; none of them changes it.
#pragma once

#include <cstdint>

#include "automation/BStr.h"
#include "automation/Variant.h"
#include "core/HostScratch.h"
#include "core/PageTable.h"
#include "hostlink/HostLink.h"

namespace vantry {

// The handles that the interactive members accept: 0 to CreatedCnt, handle 0 included.
inline bool displayHandleAccepted(const Page& page, int16_t Handle) {
    return Handle >= 0 && Handle <= page.CreatedCnt;
}

BStr getChoice(HostLink& host, HostScratch& scratch, const PageTable& pages, int16_t Handle,
               const BStr& CurrentChoice, int16_t Direction, int16_t PageNdx);

BStr entryPrompt(HostLink& host, HostScratch& scratch, const PageTable& pages, int16_t Handle,
                 int16_t SubHandle, int16_t PageNdx);

BStr detailRequest(HostLink& host, HostScratch& scratch, const PageTable& pages, int16_t Handle,
                   int16_t SubHandle, int16_t PageNdx);

BStr moveTags(HostLink& host, HostScratch& scratch, const PageTable& pages,
              const Variant& FromTagName, const Variant& ToTagName, int16_t Detail,
              int16_t PageNdx);

}  // namespace vantry
