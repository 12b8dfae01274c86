/*
 * Keeps the per-handle index and the converted texts in step with the two fetch lists. An append
 * updates both for its new position, while a fetch, which may rewrite a list, ends in indexAscii
 * or indexReal, which build the index afresh and drop the kept texts. Reads convert a value on
 * first use and keep the text if it fits.
 */
#include "model/ValueCache.h"

#include "automation/TextConversion.h"

namespace vantry {
namespace {

template <typename List, typename FirstIndex, typename Kept>
bool append(List& list, int16_t& count, FirstIndex& first, Kept& kept, int16_t handle,
            bool firstInList) {
    if (count < 0) count = 0;
    if (count >= kTagEntries) return false;
    // Set only for handles with an index slot, so the subscript stays in range; a duplicate leaves
    // the earlier position standing.
    if (firstInList) first[static_cast<size_t>(handle)] = count;
    kept[static_cast<size_t>(count)].size = 0;  // a new value will come for this position
    list[static_cast<size_t>(count)] = handle;
    ++count;
    return true;
}

template <typename List, typename FirstIndex, typename Kept>
void rebuild(const List& list, int16_t& count, FirstIndex& first, Kept& kept) {
    count = std::clamp<int16_t>(count, 0, kTagEntries);
    first.fill(-1);
    // Runs downwards so that the lowest position is written last: a list of 5, 7, 5 leaves
    // first[5] at 0.
    for (auto k = static_cast<int16_t>(count - 1); k >= 0; --k) {
        int16_t handle = list[static_cast<size_t>(k)];
        if (handle >= 0 && handle < kHandleSlots) first[static_cast<size_t>(handle)] = k;
    }
    for (auto& text : kept) text.size = 0;  // the library has just written new values
}

}  // namespace

int16_t ValueCache::scanSlot(const List& list, int16_t count, int16_t handle) {
    // Only a library that rewrote the list can have put such a handle there.
    for (int16_t k = 0; k < count; ++k)
        if (list[static_cast<size_t>(k)] == handle) return k;
    return -1;
}

bool ValueCache::appendAscii(int16_t handle) {
    bool firstInList = hasSlot(handle) && FindAsciiSlot(handle) < 0;
    return append(AsciiList, AsciiCnt, asciiFirst_, asciiText_, handle, firstInList);
}

bool ValueCache::appendReal(int16_t handle) {
    bool firstInList = hasSlot(handle) && FindRealSlot(handle) < 0;
    return append(RealList, RealCnt, realFirst_, realText_, handle, firstInList);
}

BStr ValueCache::makeAsciiValue(int16_t k) const {
    auto slot = static_cast<size_t>(k);
    int32_t start = asciiStart_[slot];
    int32_t length = AsciiLen[slot];
    BStr text;
    // A start of 19990 with length 50 gives the last 10 bytes.
    if (start >= 0 && start < kAsciiBufSize && length > 0)
        text = fromCodePage(AsciiBuf.data() + start,
                            static_cast<size_t>(std::min(length, kAsciiBufSize - start)));
    asciiText_[slot].keep(text);
    return text;
}

BStr ValueCache::makeRealText(int16_t k) const {
    BStr text = doubleToText(RealVal[static_cast<size_t>(k)]);
    realText_[static_cast<size_t>(k)].keep(text);
    return text;
}

void ValueCache::indexAscii() {
    rebuild(AsciiList, AsciiCnt, asciiFirst_, asciiText_);
    int32_t start = 0;
    // Lengths 3, 5, 2 give starts 0, 3, 8.
    for (int16_t k = 0; k < AsciiCnt; ++k) {
        asciiStart_[static_cast<size_t>(k)] = start;
        start += AsciiLen[static_cast<size_t>(k)];
    }
}

// Runs after fetchReal has settled the count, so a failed fetch leaves no handle indexed.
void ValueCache::indexReal() { rebuild(RealList, RealCnt, realFirst_, realText_); }

}  // namespace vantry
