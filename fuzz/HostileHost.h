// A host library whose every answer comes from the fuzzer: statuses, lengths, counts,
// handles and the bytes it writes into the caller's buffers, always within each buffer's
// size. Once the fuzzer's bytes run out it answers as a small healthy host.
#pragma once

#include "fuzz/FuzzInput.h"
#include "hostlink/HostLink.h"

namespace vantry::fuzz {

class HostileHost : public HostLink {
public:
    explicit HostileHost(FuzzInput replies) : in_(replies) {}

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
    // True when this call answers from the fuzzer rather than as a healthy host; may throw
    // the automation error of a missing entry point.
    bool hostile();
    int16_t status() { return in_.smallInt16(); }
    int16_t length() { return in_.smallInt16(); }
    void fill(char* buffer, size_t size);  // some fuzzer bytes into the buffer, within size

    FuzzInput in_;
    int16_t nextNode_ = 1;
    int32_t nextId_ = 1;
    bool signal_ = false;
};

}  // namespace vantry::fuzz
