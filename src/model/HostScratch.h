// The working buffers of one DBInterface's host calls: every buffer and list that the host
// library fills during a member call, made once with the object and kept off the stack, each
// with its guard after it. A member clears or fills the ones its calls use before the call;
// no two calls that are under way at the same time use the same one.
#pragma once

#include <array>
#include <cstdint>

#include "model/Capacities.h"
#include "hostlink/BufferGuard.h"
#include "hostlink/HostBuffers.h"
#include "model/TagTable.h"

namespace vantry {

struct HostScratch {
    // The 8-bit copies of the texts that a call hands over, which the library may rewrite in
    // place: a connection needs three (connect string, domain, user), a move two.
    std::array<HostText, 3> texts;

    HostBuffer<140> connectMsg;   // hciintr, hcbeuser
    HostBuffer<1000> comMsg;      // GetLastComMsg
    HostBuffer<255> nameMsg;      // hcnm2id
    HostBuffer<255> createMsg;    // hchcrea
    HostBuffer<600> values;       // hcgetas
    HostBuffer<120> putErr;       // hcputas
    HostBuffer<120> putReply;
    HostBuffer<600> choice;       // hchndnl
    HostBuffer<120> choiceErr;
    HostBuffer<80> prompt;        // hcientr
    HostBuffer<255> detailErr;    // hcxdodo
    HostBuffer<255> detailReply;
    HostBuffer<255> detailThird;

    GuardedArray<int16_t, kTagEntries> statuses;       // hchcrea and the batch hcgetas
    GuardedArray<int16_t, kTagEntries> updateScratch;  // hcqupdt's scratch list
    GuardedArray<TagIdBlock, 2> idPair;                // a move: from and to, one 16-byte block

    // The one-entry lists of a single read.
    GuardedArray<int16_t, 1> singleHandle;
    GuardedArray<int16_t, 1> singleStatus;
    GuardedArray<int16_t, 1> singleLength;
    GuardedArray<double, 1> singleValue;

    template <typename F>
    void forEachGuard(F&& f) {
        for (HostText& text : texts) f(text.guard());
        f(connectMsg.guard());
        f(comMsg.guard());
        f(nameMsg.guard());
        f(createMsg.guard());
        f(values.guard());
        f(putErr.guard());
        f(putReply.guard());
        f(choice.guard());
        f(choiceErr.guard());
        f(prompt.guard());
        f(detailErr.guard());
        f(detailReply.guard());
        f(detailThird.guard());
        f(statuses.guard);
        f(updateScratch.guard);
        f(idPair.guard);
        f(singleHandle.guard);
        f(singleStatus.guard);
        f(singleLength.guard);
        f(singleValue.guard);
    }
};

}  // namespace vantry
