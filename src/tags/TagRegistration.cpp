#include "tags/TagRegistration.h"

#include <algorithm>

#include "automation/TextConversion.h"
#include "hostlink/HostBuffers.h"

namespace vantry {
namespace {

// A text cut or padded with blanks to 80 characters.
BStr fixedName(BStr text) {
    text.resize(kTagNameSize, u' ');
    return text;
}

BStr fromBytes(const TagName8& entry) { return fixedName(fromCodePage(entry.data(), entry.size())); }

}  // namespace

void TagTable::storeName(size_t e, const char* bytes, size_t count) {
    TagName8& entry = TagNames[e];
    const size_t kept = std::min(count, entry.size());
    std::copy_n(bytes, kept, entry.begin());
    std::fill(entry.begin() + static_cast<std::ptrdiff_t>(kept), entry.end(), ' ');
    TagNameWide[e] = false;
    // One byte per character: these bytes are the name. Otherwise they are kept only when
    // they give back the very characters of the whole text.
    if (!WideNames) return;
    const BStr name = fixedName(fromCodePage(bytes, count));
    if (fromBytes(entry) == name) return;
    std::copy(name.begin(), name.end(), (*WideNames)[e].begin());
    TagNameWide[e] = true;
}

BStr TagTable::name(size_t e) const {
    if (TagNameWide[e]) {
        const TagName16& wide = (*WideNames)[e];
        return BStr(wide.begin(), wide.end());
    }
    return fromBytes(TagNames[e]);
}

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

    page.tags.storeName(e, copy.data(), static_cast<size_t>(copy.length()));
    page.tags.TagUse[e] = use;
    page.tags.TagExtra[e] = extra;
    page.TagCnt = static_cast<int16_t>(e + 1);
    return page.TagCnt;
}

}  // namespace vantry
