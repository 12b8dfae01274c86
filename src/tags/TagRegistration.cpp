#include "tags/TagRegistration.h"

#include <algorithm>

#include "hostlink/HostBuffers.h"

namespace vantry {
namespace {

// What the library left in the name's copy, cut or padded with blanks to 80 characters.
void storeName(std::array<char16_t, kTagNameSize>& entry, const BStr& name) {
    size_t n = std::min(name.size(), entry.size());
    std::copy_n(name.begin(), n, entry.begin());
    std::fill(entry.begin() + static_cast<std::ptrdiff_t>(n), entry.end(), u' ');
}

}  // namespace

int16_t RegisterTag(PageTable& pages, int16_t p, HostLink& host, HostScratch& scratch,
                    const BStr& name, int16_t detail, int16_t use, int16_t extra) {
    if (!pages.inUse(p)) return -5;
    Page& page = pages[p];
    if (page.TagCnt >= kMaxTags) return -4;
    HostText& copy = scratch.Texts[0].put(name);  // a name too long for it changes nothing
    int16_t nameLen = static_cast<int16_t>(copy.length());

    // A page at detail level 1 keeps it until it is handed out again.
    if (page.PageDetail != 1) page.PageDetail = detail;

    const size_t e = static_cast<size_t>(std::max<int16_t>(page.TagCnt, 0));
    HostBuffer<255>& msg = scratch.NameMsg.clear();
    int16_t msgLen = 0;
    int16_t status = host.hcnm2id(copy.data(), &nameLen, msg.data(), &msgLen,
                                  page.tags.TagId[e].data(), page.NodeNdx);
    if (status != 0) return -1;
    if (msgLen >= 1) return -2;

    storeName(page.tags.TagNames[e], copy.text());
    page.tags.TagUse[e] = use;
    page.tags.TagExtra[e] = extra;
    page.TagCnt = static_cast<int16_t>(e + 1);
    return page.TagCnt;
}

}  // namespace vantry
