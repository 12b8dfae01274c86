// A host library that answers as the scripted host does, except that one chosen call (or
// every call from it on) misbehaves in a chosen way. Counting the calls of a clean run first
// gives the range of calls to fail.
#pragma once

#include <cstdint>
#include <memory>

#include "hostlink/HostLink.h"
#include "support/ScriptedHost.h"

namespace vantry::testing {

enum class Fault {
    Status,          // a non-zero status
    NegativeLength,  // status 0, every length the library sets negative
    LongLength,      // status 0, every length the library sets far above its buffer
    NoProgress,      // status 0, no batch count or returned count: no progress
    OutOfRange,      // counts above what was asked, handles outside every table
};
constexpr Fault kAllFaults[] = {Fault::Status, Fault::NegativeLength, Fault::LongLength,
                                Fault::NoProgress, Fault::OutOfRange};
const char* faultName(Fault fault);

class FaultyHost : public HostLink {
public:
    explicit FaultyHost(std::shared_ptr<ScriptedHost> inner) : inner_(std::move(inner)) {}

    // Fail call number `call` (counting from 1 since the last reset); with `persistent`,
    // that call and every one after it. 0 turns failing off.
    void failAt(int64_t call, Fault fault, bool persistent = false) {
        failAt_ = call;
        fault_ = fault;
        persistent_ = persistent;
        calls_ = 0;
    }
    void stopFailing() { failAt_ = 0; }
    int64_t calls() const { return calls_; }
    int64_t failures() const { return failures_; }
    ScriptedHost& inner() { return *inner_; }

    int16_t GetNodeNdx() override;
    int16_t hciintr(char* connect, int32_t connectLen, int32_t* mode, char* msg, int16_t* msgLen,
                    int32_t node) override;
    int16_t hcbeuser(char* domain, int32_t* domainLen, char* user, int32_t* userLen, char* msg,
                     int16_t* msgLen, int32_t node) override;
    int16_t hchdele(int16_t* count, int32_t node) override;
    int16_t hctintr(int32_t node) override;
    int16_t GetLastComMsg(char* msg, int16_t* msgLen) override;
    int16_t hcnm2id(char* name, int16_t* nameLen, char* msg, int16_t* msgLen, void* tagId,
                    int32_t node) override;
    int16_t hchcrea(int16_t* detail, int16_t* count, void* tagIds, int16_t* uses, int16_t* extras,
                    char* text, int32_t* textLen, char* msg, int16_t* problems, int16_t* statuses,
                    int32_t node) override;
    int16_t hcgetas(int16_t* count, int32_t* bufSize, int16_t* handles, int16_t* statuses,
                    int16_t* returned, char* values, int16_t* lengths, int32_t node) override;
    int16_t hcgetre(int16_t* count, int16_t* handles, double* values, int32_t node) override;
    int16_t hcputas(int16_t* handle, int16_t* subHandle, char* value, int32_t* valueLen, char* err,
                    int16_t* errLen, char* reply, int16_t* replyLen, int32_t node) override;
    int16_t ClearWaitTime(int32_t node) override;
    int16_t quick_get_block(int32_t node) override;
    int16_t SetWaitTime(int32_t node) override;
    int16_t WaitDone(int32_t node) override;
    int16_t hcqupdt(int16_t* maxCount, int16_t* count, int16_t* handles, int16_t* scratch,
                    int32_t node) override;
    int16_t ClearWaitDone(int32_t node) override;
    int16_t HSleep(int32_t* milliseconds) override;
    int16_t hchndnl(int16_t* handle, int16_t* subHandle, int16_t* direction, char* choice,
                    int16_t* choiceLen, char* err, int16_t* errLen, int32_t node) override;
    int16_t hcientr(int16_t* handle, int16_t* subHandle, int16_t* number1, char* prompt,
                    int16_t* promptLen, int16_t* number2, int32_t node) override;
    int16_t hcxdodo(int16_t* handle, int16_t* subHandle, char* err, int16_t* errLen, char* reply,
                    int16_t* replyLen, char* third, int32_t* thirdLen, int32_t node) override;
    int16_t hcdmove(int16_t* detail, int16_t* count, void* tagIdPair, int32_t node) override;

private:
    bool failing();  // counts this call; true when it is to misbehave
    int16_t faultStatus() const { return 7; }
    // For entry points whose only answer is their status: counts the call made with the
    // scripted host's `status` and, when it is the one to fail, answers the fault status.
    int16_t statusOnly(int16_t status) { return failing() ? faultStatus() : status; }
    // The value a library-set length gets under the current fault.
    int16_t badLength(int16_t size) const;

    std::shared_ptr<ScriptedHost> inner_;
    int64_t calls_ = 0;
    int64_t failAt_ = 0;
    int64_t failures_ = 0;
    Fault fault_ = Fault::Status;
    bool persistent_ = false;
};

}  // namespace vantry::testing
