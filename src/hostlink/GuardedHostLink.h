// The host library as one DBInterface object calls it: every call is forwarded, and after
// each one the guards behind the buffers that the library fills are checked. A broken guard
// means that the library wrote past a buffer: the call ends with an automation error that
// names the entry point, and the object makes no host call from then on, since the library
// has shown that it damages memory. Members that make no host call still answer.
#pragma once

#include <memory>
#include <vector>

#include "hostlink/BufferGuard.h"
#include "hostlink/HostLink.h"

namespace vantry {

class GuardedHostLink : public HostLink {
public:
    explicit GuardedHostLink(std::shared_ptr<HostLink> library);

    // Gives the guard this object's value and checks it after every host call from now on.
    void watch(BufferGuard& guard);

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
    // Refuses the call once a guard is broken; otherwise makes it and checks every guard.
    template <typename Call>
    int16_t guarded(const char* entry, Call&& call);
    bool guardsIntact() const;
    [[noreturn]] void raiseOverrun() const;

    std::shared_ptr<HostLink> library_;
    GuardValue value_;
    std::vector<const BufferGuard*> guards_;  // filled while the object is made
    const char* brokenIn_ = nullptr;          // the entry point whose call broke a guard
};

}  // namespace vantry
