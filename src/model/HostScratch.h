// The working buffers of one member call's host calls: every buffer and list that the host
// library fills during the call, each with its guard after it. Kept off the stack in a block
// that the call borrows from its thread (core/CallBuffers.h), shared by the thread's objects one
// call after another: a member clears or fills the ones its calls use before the call, and no
// two calls that are under way at the same time use the same one.
#pragma once

#include <array>
#include <cstdint>

#include "model/Capacities.h"
#include "hostlink/BufferGuard.h"
#include "hostlink/GuardWalk.h"
#include "hostlink/HostBuffers.h"
#include "hostlink/HostCallParts.h"
#include "model/TagTable.h"

// Laid out in columns, and kept so by the formatter:
// clang-format off
namespace vantry {

// The buffers by their size, so that a caller names the kind it fills, not its size.
using ConnectMessage = HostBuffer<140>;   // hciintr, hcbeuser
using ComMessage = HostBuffer<1000>;      // GetLastComMsg
using HostMessage = HostBuffer<255>;      // hcnm2id, hchcrea, hcxdodo
using ValueText = HostBuffer<kValueBufSize>;       // hcgetas's values, hchndnl's choices
using ShortMessage = HostBuffer<120>;     // hcputas, hchndnl's error
using PromptText = HostBuffer<80>;        // hcientr

// A call made in another process carries each buffer at the size these hold.
namespace parts {
using forwarding::Entry;
constexpr int32_t capacity(Entry entry, size_t parameter) {
    return forwarding::planOf(entry).parts[parameter].capacity;
}
static_assert(ConnectMessage::size == capacity(Entry::hciintr, 3));
static_assert(ConnectMessage::size == capacity(Entry::hcbeuser, 4));
static_assert(ComMessage::size == capacity(Entry::GetLastComMsg, 0));
static_assert(HostMessage::size == capacity(Entry::hcnm2id, 2));
static_assert(HostMessage::size == capacity(Entry::hchcrea, 7));
static_assert(ValueText::size == capacity(Entry::hcgetas, 5));
static_assert(ShortMessage::size == capacity(Entry::hcputas, 4));
static_assert(ValueText::size == capacity(Entry::hchndnl, 3));
static_assert(PromptText::size == capacity(Entry::hcientr, 3));
static_assert(HostMessage::size == capacity(Entry::hcxdodo, 6));
static_assert(sizeof(TagIdBlock) == capacity(Entry::hcnm2id, 4));
static_assert(2 * sizeof(TagIdBlock) == capacity(Entry::hcdmove, 2));
static_assert(kTagEntries == forwarding::kLongestList);
static_assert(kTagEntries == capacity(Entry::hcqupdt, 3));
static_assert(HostText::capacity == forwarding::kLongestText);
}  // namespace parts

struct HostScratch {
    // The 8-bit copies of the texts that a call hands over, which the library may rewrite in
    // place, by the procedure that owns them. A connection hands over three at once, a move
    // two, every other call one: the procedures share the three copies, since no two of them
    // are under way at once.
    HostText& connectText() { return texts_[0]; }
    HostText& domainText() { return texts_[1]; }
    HostText& userText() { return texts_[2]; }
    HostText& tagText() { return texts_[0]; }  // a tag name, a written value, the probe name
    HostText& fromName() { return texts_[0]; }
    HostText& toName() { return texts_[1]; }

    ConnectMessage connectMsg; // hciintr, hcbeuser
    ComMessage comMsg;    // GetLastComMsg
    HostMessage nameMsg;    // hcnm2id
    HostMessage createMsg;  // hchcrea
    ValueText values;     // hcgetas
    ShortMessage putErr;     // hcputas
    ShortMessage putReply;
    ValueText choice;     // hchndnl
    ShortMessage choiceErr;
    PromptText prompt;      // hcientr
    HostMessage detailErr;  // hcxdodo
    HostMessage detailReply;
    HostMessage detailThird;

    GuardedArray<int16_t, kTagEntries> statuses;       // hchcrea and the batch hcgetas
    GuardedArray<int16_t, kTagEntries> updateScratch;  // hcqupdt's scratch list
    GuardedArray<TagIdBlock, 2> idPair;                // a move: from and to, one 16-byte block

    // The one-entry lists of a single read.
    GuardedArray<int16_t, 1> singleHandle;
    GuardedArray<int16_t, 1> singleStatus;
    GuardedArray<int16_t, 1> singleLength;
    GuardedArray<double, 1> singleValue;

    // Every member holds a guard, and the walk names them all, in order.
    VANTRY_GUARD_WALK(connectMsg_, comMsg_, nameMsg_, createMsg_, values_, putErr_, putReply_,
                      choice_, choiceErr_, prompt_, detailErr_, detailReply_, detailThird_,
                      statuses_, updateScratch_, idPair_, singleHandle_, singleStatus_,
                      singleLength_, singleValue_, texts)

private:
    std::array<HostText, 3> texts_;
};

// The buffers of a call that may make no host call at all (a read that the cache answers):
// borrowed at the first use, so that such a call borrows none.
struct ScratchOnDemand {
    virtual HostScratch& buffers() = 0;

protected:
    ~ScratchOnDemand() = default;
};

}  // namespace vantry
// clang-format on
