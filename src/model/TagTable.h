// The per-page table of registered tags: the tag with handle h lives in entry h - 1, entries
// 0 to 1200. Of the registered tags (1 to count()) the first created() have host handles:
// created() never exceeds count().
#pragma once

#include <array>
#include <cstdint>

#include "automation/BStr.h"
#include "hostlink/BufferGuard.h"
#include "hostlink/GuardWalk.h"
#include "model/Capacities.h"

namespace vantry {

using TagIdBlock = std::array<uint8_t, 8>;  // opaque host tag identifier
using TagName8 = std::array<char, kTagNameSize>;
using TagName16 = std::array<char16_t, kTagNameSize>;
// A page's names in UTF-16, for the names that their 80 bytes cannot give back.
using WideTagNames = std::array<TagName16, kTagEntries>;

// What the tag members answer for a handle or page outside what they accept.
constexpr const char16_t* kInvalidEntry = u"%Invalid Handle/PageNdx";

class TagTable {
public:
    int16_t count() const { return TagCnt; }        // registered tags, the highest valid handle
    int16_t created() const { return CreatedCnt; }  // tags whose host handles exist
    bool full() const { return TagCnt >= kMaxTags; }
    bool hasPending() const { return TagCnt > CreatedCnt; }

    // Handles with an entry: 1 to 1201, registered or not.
    static bool hasEntry(int32_t handle) { return handle >= 1 && handle <= kTagEntries; }
    // The entry of a handle for which hasEntry holds. An entry never written holds 80
    // characters of code 0, use 0 and extra 0.
    BStr name(int16_t handle) const;
    int16_t use(int16_t handle) const { return TagUse[slot(handle)]; }
    int16_t extra(int16_t handle) const { return TagExtra[slot(handle)]; }
    const TagIdBlock& id(int16_t handle) const { return TagId[slot(handle)]; }
    // The tables that the library is handed, as it leaves them.
    const std::array<TagIdBlock, kTagEntries>& ids() const { return TagId; }
    const std::array<int16_t, kTagEntries>& uses() const { return TagUse; }
    const std::array<int16_t, kTagEntries>& extras() const { return TagExtra; }

    // Registration: the library writes the next tag's identifier here, and add() keeps it
    // with the name it left (`count` bytes of the code page, cut or padded with blanks to 80
    // characters). Refused when full.
    uint8_t* nextId() { return TagId[static_cast<size_t>(TagCnt)].data(); }
    bool add(const char* name, size_t count, int16_t use, int16_t extra);
    // Where the code page is multi-byte: the object's UTF-16 entries for this page's names.
    void keepWideNamesIn(WideTagNames* names) { WideNames = names; }

    // Creation: the tags from the first one without a host handle on, handed to the library,
    // which may write the identifiers, uses and extras in place.
    struct PendingRun {
        uint8_t* ids;
        int16_t* uses;
        int16_t* extras;
        int16_t count;  // registered tags without a handle
    };
    PendingRun pending() {
        const size_t first = static_cast<size_t>(CreatedCnt);
        return {TagId[first].data(), &TagUse[first], &TagExtra[first],
                static_cast<int16_t>(TagCnt - CreatedCnt)};
    }
    // The next `count` pending tags have host handles now (no more than are pending).
    void markCreated(int16_t count);

    // No tags: the table as a page without registrations has it.
    void forget() {
        CreatedCnt = 0;
        TagCnt = 0;
    }

    VANTRY_GUARD_WALK(count, created, names, nameWide, wideNames, ids, idGuard, uses, useGuard,
                      extras, extraGuard)

    bool operator==(const TagTable& o) const;

private:
    static size_t slot(int16_t handle) { return static_cast<size_t>(handle - 1); }

    // Before the tables: a write past any of them cannot reach the counts.
    int16_t TagCnt = 0;
    int16_t CreatedCnt = 0;
    // Each name is kept as the code page bytes the library left, half of UTF-16, and
    // converted when read back. In a multi-byte code page 80 characters can take more bytes
    // than an entry holds, or a cut can split a character: a name that its 80 bytes do not
    // give back exactly is kept in UTF-16 instead, in WideNames. An entry never written holds
    // 80 bytes of code 0.
    std::array<TagName8, kTagEntries> TagNames{};
    std::array<bool, kTagEntries> TagNameWide{};  // entry e is in (*WideNames)[e]
    WideTagNames* WideNames = nullptr;
    // The library is handed these three from an entry on and may write them in place: each
    // has its guard after it.
    std::array<TagIdBlock, kTagEntries> TagId{};  // contiguous: handed to the library in runs
    BufferGuard tagIdGuard_;
    std::array<int16_t, kTagEntries> TagUse{};
    BufferGuard tagUseGuard_;
    std::array<int16_t, kTagEntries> TagExtra{};
    BufferGuard tagExtraGuard_;
};

// The UTF-16 names of every page of an object, made with it where the code page is multi-byte.
struct WideTagNamePages {
    std::array<WideTagNames, kPageCount> pages{};
};

}  // namespace vantry
