#include "tags/ValueCache.h"

#include <algorithm>

#include "automation/TextConversion.h"

namespace vantry {
namespace {

using List = std::array<int16_t, kTagEntries>;
using FirstIndex = std::array<int16_t, kHandleSlots>;

bool hasSlot(int16_t handle) { return handle >= 0 && handle < kHandleSlots; }

// The index entry of a handle is trusted only when it points inside the list at that very
// handle; for every handle in the list it holds the first position, so this answers as a scan.
int16_t findSlot(const List& list, int16_t count, const FirstIndex& first, int16_t handle) {
    if (!hasSlot(handle)) {
        // Only a library that rewrote the list can have put such a handle there.
        for (int16_t k = 0; k < count; ++k)
            if (list[static_cast<size_t>(k)] == handle) return k;
        return -1;
    }
    int16_t k = first[static_cast<size_t>(handle)];
    return k >= 0 && k < count && list[static_cast<size_t>(k)] == handle ? k : int16_t(-1);
}

bool append(List& list, int16_t& count, FirstIndex& first, int16_t handle) {
    if (count < 0) count = 0;
    if (count >= kTagEntries) return false;
    if (hasSlot(handle) && findSlot(list, count, first, handle) < 0)
        first[static_cast<size_t>(handle)] = count;
    list[static_cast<size_t>(count)] = handle;
    ++count;
    return true;
}

void rebuild(const List& list, int16_t& count, FirstIndex& first) {
    count = std::clamp<int16_t>(count, 0, kTagEntries);
    first.fill(-1);
    for (int16_t k = count - 1; k >= 0; --k) {
        int16_t handle = list[static_cast<size_t>(k)];
        if (hasSlot(handle)) first[static_cast<size_t>(handle)] = k;
    }
}

}  // namespace

bool ValueCache::appendAscii(int16_t handle) {
    return append(AsciiList, AsciiCnt, asciiFirst_, handle);
}

bool ValueCache::appendReal(int16_t handle) {
    if (RealCnt >= 0 && RealCnt < kTagEntries) realTextLen_[static_cast<size_t>(RealCnt)] = 0;
    return append(RealList, RealCnt, realFirst_, handle);
}

int16_t ValueCache::FindAsciiSlot(int16_t handle) const {
    return findSlot(AsciiList, AsciiCnt, asciiFirst_, handle);
}

int16_t ValueCache::FindRealSlot(int16_t handle) const {
    return findSlot(RealList, RealCnt, realFirst_, handle);
}

BStr ValueCache::GetAsciiValue(int16_t k) const {
    if (k < 0 || k >= AsciiCnt) return {};
    int32_t start = asciiStart_[static_cast<size_t>(k)];
    int32_t length = AsciiLen[static_cast<size_t>(k)];
    if (start < 0 || start >= kAsciiBufSize || length <= 0) return {};
    int32_t count = std::min(length, kAsciiBufSize - start);
    return fromCodePage(AsciiBuf.data() + start, static_cast<size_t>(count));
}

void ValueCache::indexAscii() {
    rebuild(AsciiList, AsciiCnt, asciiFirst_);
    int32_t start = 0;
    for (int16_t k = 0; k < AsciiCnt; ++k) {
        asciiStart_[static_cast<size_t>(k)] = start;
        start += AsciiLen[static_cast<size_t>(k)];
    }
}

BStr ValueCache::GetRealText(int16_t k) const {
    auto slot = static_cast<size_t>(k);
    if (uint8_t kept = realTextLen_[slot]) {
        const char16_t* text = realText_[slot].data();
        return BStr(text, text + (kept - 1u));  // short texts: a plain loop beats memmove
    }
    BStr text = doubleToText(RealVal[slot]);
    if (text.size() < kRealTextSize) {
        std::copy(text.begin(), text.end(), realText_[slot].begin());
        realTextLen_[slot] = static_cast<uint8_t>(text.size() + 1);
    }
    return text;
}

void ValueCache::indexReal() {
    rebuild(RealList, RealCnt, realFirst_);
    realTextLen_.fill(0);  // the library has just written new values
}

}  // namespace vantry
