#include "model/TagTable.h"

#include <algorithm>

#include "automation/TextConversion.h"

namespace vantry {
namespace {

// A text cut or padded with blanks to 80 characters.
BStr fixedName(BStr text) {
    text.resize(kTagNameSize, u' ');
    return text;
}

BStr fromBytes(const TagName8& entry) {
    return fixedName(fromCodePage(entry.data(), entry.size()));
}

}  // namespace

bool TagTable::add(const char* name, size_t count, int16_t use, int16_t extra) {
    if (full()) return false;
    const size_t e = static_cast<size_t>(TagCnt);
    TagName8& entry = TagNames[e];
    const size_t kept = std::min(count, entry.size());
    std::copy_n(name, kept, entry.begin());
    std::fill(entry.begin() + static_cast<std::ptrdiff_t>(kept), entry.end(), ' ');
    TagNameWide[e] = false;
    // With one byte per character these bytes are the name. Otherwise they are kept only
    // where they give back the very characters of the whole text.
    if (WideNames) {
        const BStr text = fixedName(fromCodePage(name, count));
        if (fromBytes(entry) != text) {
            std::copy(text.begin(), text.end(), (*WideNames)[e].begin());
            TagNameWide[e] = true;
        }
    }
    TagUse[e] = use;
    TagExtra[e] = extra;
    ++TagCnt;
    return true;
}

BStr TagTable::name(int16_t handle) const {
    const size_t e = slot(handle);
    if (TagNameWide[e]) {
        const TagName16& wide = (*WideNames)[e];
        return BStr(wide.begin(), wide.end());
    }
    return fromBytes(TagNames[e]);
}

bool TagTable::operator==(const TagTable& o) const {
    if (TagCnt != o.TagCnt || CreatedCnt != o.CreatedCnt || TagNames != o.TagNames ||
        TagNameWide != o.TagNameWide || TagId != o.TagId || TagUse != o.TagUse ||
        TagExtra != o.TagExtra)
        return false;
    for (size_t e = 0; e < TagNameWide.size(); ++e)
        if (TagNameWide[e] && (*WideNames)[e] != (*o.WideNames)[e]) return false;
    return true;
}

void TagTable::markCreated(int16_t count) {
    CreatedCnt = static_cast<int16_t>(
        CreatedCnt + std::clamp<int16_t>(count, 0, static_cast<int16_t>(TagCnt - CreatedCnt)));
}

}  // namespace vantry
