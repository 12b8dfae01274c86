#include "model/TagTable.h"

#include <algorithm>

namespace vantry {

bool TagTable::add(const BStr& name, int16_t use, int16_t extra) {
    if (full()) return false;
    const size_t e = static_cast<size_t>(TagCnt);
    auto& entry = TagNames[e];
    const size_t n = std::min(name.size(), entry.size());
    std::copy_n(name.begin(), n, entry.begin());
    std::fill(entry.begin() + static_cast<std::ptrdiff_t>(n), entry.end(), u' ');
    TagUse[e] = use;
    TagExtra[e] = extra;
    ++TagCnt;
    return true;
}

void TagTable::markCreated(int16_t count) {
    CreatedCnt = static_cast<int16_t>(CreatedCnt + std::clamp<int16_t>(count, 0, TagCnt - CreatedCnt));
}

}  // namespace vantry
