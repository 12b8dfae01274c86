// The working buffers of one member call's host calls: every buffer and list that the host
// library fills during the call, each with its guard after it. Kept off the stack in a block
// that the call borrows from its thread (core/BorrowedCallBuffers.h), shared by the thread's
// objects one call after another: each is handed out cleared (fresh...()), so no caller can forget,
// and no two calls that are under way at the same time use the same one.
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

// A call made in another process carries each buffer at the size these hold, and brings back
// what the library wrote there: each of them checked against the row of every entry point that
// it is handed to, by the parameter's name.
namespace parts {
using forwarding::Entry;
using forwarding::Way;
// The capacity of the parameter's part when its bytes come back from the library; else -1.
constexpr int32_t capacity(Entry entry, const char* parameter) {
    const auto position = forwarding::detail::positionOf(
        forwarding::kParameterLists[static_cast<size_t>(entry)], parameter);
    if (position < 0) return -1;
    const forwarding::Part& part = forwarding::planOf(entry).parts[static_cast<size_t>(position)];
    return part.way == Way::Out || part.way == Way::InOut ? part.capacity : -1;
}
static_assert(ConnectMessage::size == capacity(Entry::hciintr, "msg"));
static_assert(ConnectMessage::size == capacity(Entry::hcbeuser, "msg"));
static_assert(ComMessage::size == capacity(Entry::GetLastComMsg, "msg"));
static_assert(HostMessage::size == capacity(Entry::hcnm2id, "msg"));
static_assert(HostMessage::size == capacity(Entry::hchcrea, "msg"));
static_assert(ValueText::size == capacity(Entry::hcgetas, "values"));
static_assert(ShortMessage::size == capacity(Entry::hcputas, "err"));
static_assert(ShortMessage::size == capacity(Entry::hcputas, "reply"));
static_assert(ValueText::size == capacity(Entry::hchndnl, "choice"));
static_assert(ShortMessage::size == capacity(Entry::hchndnl, "err"));
static_assert(PromptText::size == capacity(Entry::hcientr, "prompt"));
static_assert(HostMessage::size == capacity(Entry::hcxdodo, "err"));
static_assert(HostMessage::size == capacity(Entry::hcxdodo, "reply"));
static_assert(HostMessage::size == capacity(Entry::hcxdodo, "third"));
static_assert(sizeof(TagIdBlock) == capacity(Entry::hcnm2id, "tagId"));
static_assert(2 * sizeof(TagIdBlock) == capacity(Entry::hcdmove, "tagIdPair"));
static_assert(kTagEntries == forwarding::kLongestList);
static_assert(kTagEntries == capacity(Entry::hcqupdt, "scratch"));
static_assert(kTagEntries == capacity(Entry::hchcrea, "statuses"));
static_assert(kTagEntries == capacity(Entry::hcgetas, "statuses"));
static_assert(HostText::capacity == forwarding::kLongestText);
}  // namespace parts

struct CallBuffers {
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

    // The buffers and lists that a host call fills, each cleared as it is handed out, so that
    // a library that claims bytes it did not write shows NULs, never an earlier call's text.
    // A procedure takes each once, before its host calls, and reads what the library left
    // through that same reference.
    ConnectMessage& freshConnectMsg() { return connectMsg_.clear(); }  // hciintr
    // hcbeuser, after hciintr in the same connection attempt: one attempt's two calls share
    // the message buffer (and its length), so it comes as the opening left it.
    ConnectMessage& connectMsgOfAttempt() { return connectMsg_; }
    ComMessage& freshComMsg() { return comMsg_.clear(); }              // GetLastComMsg
    HostMessage& freshNameMsg() { return nameMsg_.clear(); }           // hcnm2id
    HostMessage& freshCreateMsg() { return createMsg_.clear(); }       // hchcrea
    ValueText& freshValues() { return values_.clear(); }               // hcgetas
    ShortMessage& freshPutErr() { return putErr_.clear(); }            // hcputas
    ShortMessage& freshPutReply() { return putReply_.clear(); }
    ValueText& freshChoice() { return choice_.clear(); }               // hchndnl
    ShortMessage& freshChoiceErr() { return choiceErr_.clear(); }
    PromptText& freshPrompt() { return prompt_.clear(); }              // hcientr
    HostMessage& freshDetailErr() { return detailErr_.clear(); }       // hcxdodo
    HostMessage& freshDetailReply() { return detailReply_.clear(); }
    HostMessage& freshDetailThird() { return detailThird_.clear(); }

    auto& freshStatuses() { return cleared(statuses_); }          // hchcrea, the batch hcgetas
    auto& freshUpdateScratch() { return cleared(updateScratch_); } // hcqupdt's scratch list
    auto& freshIdPair() { return cleared(idPair_); }               // a move: from and to
    // The one-entry lists of a single read.
    auto& freshSingleHandle() { return cleared(singleHandle_); }
    auto& freshSingleStatus() { return cleared(singleStatus_); }
    auto& freshSingleLength() { return cleared(singleLength_); }
    auto& freshSingleValue() { return cleared(singleValue_); }

    // Every member holds a guard, and the walk names them all, in order.
    VANTRY_GUARD_WALK(connectMsg, comMsg, nameMsg, createMsg, values, putErr, putReply, choice,
                      choiceErr, prompt, detailErr, detailReply, detailThird, statuses,
                      updateScratch, idPair, singleHandle, singleStatus, singleLength,
                      singleValue, texts)

private:
    template <typename List>
    static List& cleared(List& list) {
        list.items = {};
        return list;
    }

    // In the order the guard walk names them.
    ConnectMessage connectMsg_;
    ComMessage comMsg_;
    HostMessage nameMsg_;
    HostMessage createMsg_;
    ValueText values_;
    ShortMessage putErr_;
    ShortMessage putReply_;
    ValueText choice_;
    ShortMessage choiceErr_;
    PromptText prompt_;
    HostMessage detailErr_;
    HostMessage detailReply_;
    HostMessage detailThird_;
    GuardedArray<int16_t, kTagEntries> statuses_;
    GuardedArray<int16_t, kTagEntries> updateScratch_;
    GuardedArray<TagIdBlock, 2> idPair_;
    GuardedArray<int16_t, 1> singleHandle_;
    GuardedArray<int16_t, 1> singleStatus_;
    GuardedArray<int16_t, 1> singleLength_;
    GuardedArray<double, 1> singleValue_;
    std::array<HostText, 3> texts_;
};

// The buffers of a call that may make no host call at all (a read that the cache answers):
// borrowed at the first use, so that such a call borrows none.
struct CallBuffersOnDemand {
    virtual CallBuffers& buffers() = 0;

protected:
    ~CallBuffersOnDemand() = default;
};

}  // namespace vantry
// clang-format on
