/*
 * Wraps a scripted host and spoils the answer of one chosen call, or of a run of calls. An entry
 * point passes its arguments to the inner host even when the call is to fail, and only afterwards
 * replaces the status or the outputs. The inner host therefore counts and acts on a spoiled call
 * as on a good one, and its record holds the values from before the change. One counter in
 * failing() numbers the calls of all entry points together, so a call number found in a clean run
 * names the same call only while the caller repeats the same sequence.
 */
#include "support/FaultyHost.h"

namespace vantry::testing {

// The switch has no default, so a compiler can warn when a new Fault lacks a name. The return
// after it serves a value outside the enumeration.
const char* faultName(Fault fault) {
    switch (fault) {
        case Fault::Status: return "status";
        case Fault::NegativeLength: return "negative length";
        case Fault::LongLength: return "length above the buffer";
        case Fault::NoProgress: return "no progress";
        case Fault::OutOfRange: return "out-of-range counts and handles";
    }
    return "?";
}

// Must run exactly once per entry point call, or the call numbers shift. The count goes up before
// the comparison, so the first call is number 1, and it goes up even while failing is off. With
// failAt_ 3, call 3 alone fails, or calls 3, 4, 5 and so on when persistent_ is set. failures_
// carries on across failAt(), which restarts only calls_.
bool FaultyHost::failing() {
    ++calls_;
    bool fail = failAt_ > 0 && (persistent_ ? calls_ >= failAt_ : calls_ == failAt_);
    if (fail) ++failures_;
    return fail;
}

// `size` is the room the caller's buffer has and matters only for OutOfRange, which goes one past
// it: 140 gives 141. Status and NoProgress have no bad length and get 0, so callers that treat
// those two as a status handle them first.
int16_t FaultyHost::badLength(int16_t size) const {
    switch (fault_) {
        case Fault::NegativeLength: return -1;
        case Fault::LongLength: return 32767;
        case Fault::OutOfRange: return static_cast<int16_t>(size + 1);
        default: return 0;
    }
}

// Each entry point answers as the scripted host does, then, when this call is the one to
// fail, overrides its status or what it set. A fault that has no meaning for an entry
// point (a length where it sets none) becomes a non-zero status there.

int16_t FaultyHost::GetNodeNdx() {
    bool fail = failing();
    // The inner host is asked even for a failing call, so its node counter moves on as in a clean
    // run.
    int16_t node = inner_->GetNodeNdx();
    if (!fail) return node;
    return fault_ == Fault::OutOfRange ? int16_t(-3) : int16_t(0);
}

int16_t FaultyHost::hciintr(char* connect, int32_t connectLen, int32_t* mode, char* msg,
                            int16_t* msgLen, int32_t node) {
    bool fail = failing();
    int16_t s = inner_->hciintr(connect, connectLen, mode, msg, msgLen, node);
    if (!fail) return s;
    // These two faults leave msgLen as the inner host set it, so the caller meets a refusal with
    // an unspoiled length.
    if (fault_ == Fault::Status || fault_ == Fault::NoProgress) return faultStatus();
    *msgLen = badLength(140);
    return faultStatus();  // the message is read only on a refusal
}

int16_t FaultyHost::hcbeuser(char* domain, int32_t* domainLen, char* user, int32_t* userLen,
                             char* msg, int16_t* msgLen, int32_t node) {
    bool fail = failing();
    int16_t s = inner_->hcbeuser(domain, domainLen, user, userLen, msg, msgLen, node);
    if (!fail) return s;
    // Only the message length is spoiled; domainLen and userLen keep what the inner host left
    // there.
    if (fault_ != Fault::Status && fault_ != Fault::NoProgress) *msgLen = badLength(140);
    return faultStatus();
}

int16_t FaultyHost::hchdele(int16_t* count, int32_t node) {
    bool fail = failing();
    int16_t s = inner_->hchdele(count, node);
    if (!fail) return s;
    // The count is the only output here. It becomes 1 for OutOfRange, since badLength(0) adds one,
    // and -1 for NegativeLength, both with status 0. LongLength falls through to the fault status.
    if (fault_ == Fault::OutOfRange || fault_ == Fault::NegativeLength) {
        *count = badLength(0);
        return 0;
    }
    return faultStatus();
}

// The inner call is an argument of statusOnly(), so it has finished before failing() counts it. A
// failure changes the status but undoes nothing the inner host did.
int16_t FaultyHost::hctintr(int32_t node) { return statusOnly(inner_->hctintr(node)); }

int16_t FaultyHost::GetLastComMsg(char* msg, int16_t* msgLen) {
    bool fail = failing();
    int16_t s = inner_->GetLastComMsg(msg, msgLen);
    if (!fail) return s;
    // The other faults report success, so the caller has only the length itself to tell it that
    // something is wrong.
    if (fault_ == Fault::Status || fault_ == Fault::NoProgress) return faultStatus();
    *msgLen = badLength(1000);
    return 0;
}

int16_t FaultyHost::hcnm2id(char* name, int16_t* nameLen, char* msg, int16_t* msgLen, void* tagId,
                            int32_t node) {
    bool fail = failing();
    int16_t s = inner_->hcnm2id(name, nameLen, msg, msgLen, tagId, node);
    if (!fail) return s;
    switch (fault_) {
        case Fault::Status: return faultStatus();
        case Fault::NoProgress: *msgLen = 5; return 0;  // a name the library does not accept
        // nameLen is read after the inner call, so OutOfRange reports one more than the inner host
        // left there: 12 becomes 13, while msgLen becomes 256. The tag id is already written and
        // stays.
        default: *msgLen = badLength(255); *nameLen = badLength(*nameLen); return 0;
    }
}

int16_t FaultyHost::hchcrea(int16_t* detail, int16_t* count, void* tagIds, int16_t* uses,
                            int16_t* extras, char* text, int32_t* textLen, char* msg,
                            int16_t* problems, int16_t* statuses, int32_t node) {
    bool fail = failing();
    // Saved before the inner call, because that call may overwrite *count and OutOfRange needs the
    // number asked for: 10 asked gives 11.
    int16_t asked = *count;
    int16_t s = inner_->hchcrea(detail, count, tagIds, uses, extras, text, textLen, msg, problems,
                                statuses, node);
    if (!fail) return s;
    switch (fault_) {
        case Fault::Status: return faultStatus();
        case Fault::NegativeLength: *count = -1; *problems = -1; return 0;
        case Fault::LongLength: *count = 32767; return 0;
        case Fault::NoProgress: *count = 0; return 0;
        case Fault::OutOfRange: *count = static_cast<int16_t>(asked + 1); return 0;
    }
    return s;
}

int16_t FaultyHost::hcgetas(int16_t* count, int32_t* bufSize, int16_t* handles, int16_t* statuses,
                            int16_t* returned, char* values, int16_t* lengths, int32_t node) {
    bool fail = failing();
    int16_t asked = *count;
    int16_t s = inner_->hcgetas(count, bufSize, handles, statuses, returned, values, lengths, node);
    if (!fail) return s;
    switch (fault_) {
        case Fault::Status: return faultStatus();
        case Fault::NoProgress: *returned = 0; return 0;
        case Fault::OutOfRange: *returned = static_cast<int16_t>(asked + 1); return 0;
        // NegativeLength and LongLength come here. *returned stays as the inner host set it, while
        // the lengths of all asked entries are spoiled; the 600 has no effect, since badLength()
        // uses its argument only for OutOfRange.
        default:
            for (int16_t i = 0; i < asked; ++i) lengths[i] = badLength(600);
            return 0;
    }
}

int16_t FaultyHost::hcgetre(int16_t* count, int16_t* handles, double* values, int32_t node) {
    bool fail = failing();
    int16_t s = inner_->hcgetre(count, handles, values, node);
    // Wild doubles are the fuzzer's business; here the value read simply fails.
    return fail ? faultStatus() : s;
}

int16_t FaultyHost::hcputas(int16_t* handle, int16_t* subHandle, char* value, int32_t* valueLen,
                            char* err, int16_t* errLen, char* reply, int16_t* replyLen,
                            int32_t node) {
    bool fail = failing();
    int16_t s = inner_->hcputas(handle, subHandle, value, valueLen, err, errLen, reply, replyLen, node);
    if (!fail) return s;
    if (fault_ == Fault::Status || fault_ == Fault::NoProgress) return faultStatus();
    // The handle is passed by pointer, so this changes the caller's own variable.
    if (fault_ == Fault::OutOfRange) *handle = -32768;
    *replyLen = badLength(120);
    *errLen = fault_ == Fault::NegativeLength ? int16_t(-1) : int16_t(0);
    return 0;
}

int16_t FaultyHost::ClearWaitTime(int32_t node) { return statusOnly(inner_->ClearWaitTime(node)); }

int16_t FaultyHost::quick_get_block(int32_t node) {
    bool fail = failing();
    int16_t s = inner_->quick_get_block(node);
    if (!fail) return s;
    return fault_ == Fault::NegativeLength ? int16_t(-7) : int16_t(1);  // a link problem, or not
}

int16_t FaultyHost::SetWaitTime(int32_t node) { return statusOnly(inner_->SetWaitTime(node)); }

int16_t FaultyHost::WaitDone(int32_t node) {
    bool fail = failing();
    int16_t s = inner_->WaitDone(node);
    if (!fail) return s;
    // 0 hides updates that may be waiting, but takes nothing off the inner host's queue, so a
    // later good call can still report them.
    return fault_ == Fault::NoProgress ? int16_t(0) : int16_t(-1);
}

int16_t FaultyHost::hcqupdt(int16_t* maxCount, int16_t* count, int16_t* handles, int16_t* scratch,
                            int32_t node) {
    bool fail = failing();
    // With its default answer the inner host takes the delivered handles off its queue here.
    // Whatever fault follows, those updates will not be delivered again.
    int16_t s = inner_->hcqupdt(maxCount, count, handles, scratch, node);
    if (!fail) return s;
    switch (fault_) {
        case Fault::Status: return faultStatus();
        case Fault::NegativeLength: *count = -5; return 0;
        case Fault::LongLength: *count = 32767; return 0;
        case Fault::NoProgress: *count = 0; return 0;
        case Fault::OutOfRange: {
            // The eight values repeat, which mixes zeros, negatives, both ends of int16_t and
            // duplicates. The loop does not look at maxCount, so the list must have room for 400
            // entries.
            const int16_t wild[] = {0, -1, 1202, 32767, -32768, 1201, 0, 3};
            for (int16_t i = 0; i < 400; ++i) handles[i] = wild[i % 8];
            *count = 401;
            return 0;
        }
    }
    return s;
}

int16_t FaultyHost::ClearWaitDone(int32_t node) { return statusOnly(inner_->ClearWaitDone(node)); }

int16_t FaultyHost::HSleep(int32_t* milliseconds) {
    return statusOnly(inner_->HSleep(milliseconds));
}

int16_t FaultyHost::hchndnl(int16_t* handle, int16_t* subHandle, int16_t* direction, char* choice,
                            int16_t* choiceLen, char* err, int16_t* errLen, int32_t node) {
    bool fail = failing();
    int16_t s = inner_->hchndnl(handle, subHandle, direction, choice, choiceLen, err, errLen, node);
    if (!fail) return s;
    // OutOfRange makes choiceLen 601. errLen is left as the inner host set it.
    if (fault_ == Fault::Status || fault_ == Fault::NoProgress) return faultStatus();
    *choiceLen = badLength(600);
    return 0;
}

int16_t FaultyHost::hcientr(int16_t* handle, int16_t* subHandle, int16_t* number1, char* prompt,
                            int16_t* promptLen, int16_t* number2, int32_t node) {
    bool fail = failing();
    int16_t s = inner_->hcientr(handle, subHandle, number1, prompt, promptLen, number2, node);
    if (!fail) return s;
    if (fault_ == Fault::Status || fault_ == Fault::NoProgress) return faultStatus();
    *promptLen = badLength(80);
    return 0;
}

int16_t FaultyHost::hcxdodo(int16_t* handle, int16_t* subHandle, char* err, int16_t* errLen,
                            char* reply, int16_t* replyLen, char* third, int32_t* thirdLen,
                            int32_t node) {
    bool fail = failing();
    int16_t s = inner_->hcxdodo(handle, subHandle, err, errLen, reply, replyLen, third, thirdLen, node);
    if (!fail) return s;
    // For the three length faults thirdLen is -1 whichever of them is set; only replyLen follows
    // the fault, with 256 for OutOfRange.
    if (fault_ == Fault::Status || fault_ == Fault::NoProgress) return faultStatus();
    *replyLen = badLength(255);
    *thirdLen = -1;
    return 0;
}

int16_t FaultyHost::hcdmove(int16_t* detail, int16_t* count, void* tagIdPair, int32_t node) {
    bool fail = failing();
    int16_t s = inner_->hcdmove(detail, count, tagIdPair, node);
    if (!fail) return s;
    // The remaining faults set the count to -1, 32767 or, for OutOfRange, 2.
    if (fault_ == Fault::Status || fault_ == Fault::NoProgress) return faultStatus();
    *count = badLength(1);
    return 0;
}

}  // namespace vantry::testing
