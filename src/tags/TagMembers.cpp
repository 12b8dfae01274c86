// The tag members of DBInterface: thin calls into registration, reading, writing and update
// polling.
#include "core/DBInterface.h"
#include "core/HostScratch.h"
#include "core/PageTable.h"
#include "hostlink/GuardedHostLink.h"
#include "tags/TagReading.h"
#include "tags/TagRegistration.h"
#include "tags/TagWriting.h"
#include "tags/UpdatePolling.h"

namespace vantry {
namespace {

// The read-back members accept handles 1 to 1201 on pages 0 to 5; anything else would lie
// outside the tables.
bool validEntry(int16_t handle, int16_t page) {
    // Handle h is entry h - 1, so both 1 and kTagEntries are valid. This checks the table's bounds
    // only: a handle that was never registered passes too.
    return PageTable::inRange(page) && handle >= 1 && handle <= kTagEntries;
}

}  // namespace

int16_t DBInterface::AddTagName(const BStr& TagName, int16_t Detail, int16_t Use,
                                int16_t PageNdx) {
    // Only kSumUse carries a non-zero extra; for every other use the table gets 0.
    return doAddTagName(TagName, Detail, Use, Use == kSumUse ? kSumExtra : int16_t(0), PageNdx);
}

int16_t DBInterface::doAddTagName(const BStr& TagName, int16_t Detail, int16_t Use,
                                  int16_t Extra, int16_t PageNdx) {
    return RegisterTag(*pages_, PageNdx, *host_, *scratch_, TagName, Detail, Use, Extra);
}

BStr DBInterface::RetTagName(int16_t& Handle, int16_t& PageNdx) {
    // The check has to precede the index: handle 0 would turn into a huge size_t after the
    // subtraction and the cast.
    if (!validEntry(Handle, PageNdx)) return kInvalidEntry;
    return (*pages_)[PageNdx].tags.name(static_cast<size_t>(Handle - 1));
}

BStr DBInterface::RetUse(int16_t& Handle, int16_t& PageNdx) {
    if (!validEntry(Handle, PageNdx)) return kInvalidEntry;
    // The library may write this array in place, so the answer is the entry's present content, not
    // necessarily the use given at registration.
    return decimal((*pages_)[PageNdx].tags.TagUse[static_cast<size_t>(Handle - 1)]);
}

BStr DBInterface::RetExtra(int16_t& Handle, int16_t& PageNdx) {
    if (!validEntry(Handle, PageNdx)) return kInvalidEntry;
    return decimal((*pages_)[PageNdx].tags.TagExtra[static_cast<size_t>(Handle - 1)]);
}

int16_t DBInterface::ClearDBBuf(int16_t& PageNdx) {
    // Drops cached values only; the tags and their handles stay, so later reads of ASCII and REAL
    // tags go to the host until the cache is filled again. A page out of range is ignored, and the
    // result is 0 either way.
    if (PageTable::inRange(PageNdx)) (*pages_)[PageNdx].cache.emptyBoth();
    return 0;
}

// Without the stack protector's check, as ReadTag: the path of every refresh holds no buffer.
__attribute__((no_stack_protector))
BStr DBInterface::GetTag(int16_t Handle, int16_t PageNdx) {
    return ReadTag(*pages_, Handle, PageNdx, *host_, *scratch_);
}

BStr DBInterface::PutTag(const BStr& Data, int16_t Handle, int16_t PageNdx) {
    // A plain write is a write with sub-handle 0.
    return doPutTag(Data, Handle, 0, PageNdx);
}

BStr DBInterface::doPutTag(const BStr& Data, int16_t Handle, int16_t SubHandle, int16_t PageNdx) {
    return WriteTag(*pages_, Data, Handle, SubHandle, PageNdx, *host_, *scratch_);
}

int16_t DBInterface::NextUpdateNoWait(int16_t PageNdx) {
    return NextUpdate(*pages_, PageNdx, *host_, *scratch_);
}

int16_t DBInterface::GetNextUpdate(int16_t PageNdx) {
    // Unlike NextUpdateNoWait, this one also passes on the platform's events, which the wait
    // needs.
    return WaitForUpdate(*pages_, PageNdx, *host_, *scratch_, *platform_.events);
}

}  // namespace vantry
