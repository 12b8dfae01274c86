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
    std::array<HostText, 3> Texts;

    HostBuffer<140> ConnectMsg;   // hciintr, hcbeuser
    HostBuffer<1000> ComMsg;      // GetLastComMsg
    HostBuffer<255> NameMsg;      // hcnm2id
    HostBuffer<255> CreateMsg;    // hchcrea
    HostBuffer<600> Values;       // hcgetas
    HostBuffer<120> PutErr;       // hcputas
    HostBuffer<120> PutReply;
    HostBuffer<600> Choice;       // hchndnl
    HostBuffer<120> ChoiceErr;
    HostBuffer<80> Prompt;        // hcientr
    HostBuffer<255> DetailErr;    // hcxdodo
    HostBuffer<255> DetailReply;
    HostBuffer<255> DetailThird;

    GuardedArray<int16_t, kTagEntries> Statuses;       // hchcrea and the batch hcgetas
    GuardedArray<int16_t, kTagEntries> UpdateScratch;  // hcqupdt's scratch list
    GuardedArray<TagIdBlock, 2> IdPair;                // a move: from and to, one 16-byte block

    // The one-entry lists of a single read.
    GuardedArray<int16_t, 1> SingleHandle;
    GuardedArray<int16_t, 1> SingleStatus;
    GuardedArray<int16_t, 1> SingleLength;
    GuardedArray<double, 1> SingleValue;

    template <typename F>
    void forEachGuard(F&& f) {
        for (HostText& text : Texts) f(text.guard());
        f(ConnectMsg.guard());
        f(ComMsg.guard());
        f(NameMsg.guard());
        f(CreateMsg.guard());
        f(Values.guard());
        f(PutErr.guard());
        f(PutReply.guard());
        f(Choice.guard());
        f(ChoiceErr.guard());
        f(Prompt.guard());
        f(DetailErr.guard());
        f(DetailReply.guard());
        f(DetailThird.guard());
        f(Statuses.guard);
        f(UpdateScratch.guard);
        f(IdPair.guard);
        f(SingleHandle.guard);
        f(SingleStatus.guard);
        f(SingleLength.guard);
        f(SingleValue.guard);
    }
};

}  // namespace vantry
