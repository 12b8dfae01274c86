// The binding to the real host library, loaded on first use and then kept for the life of
// the process, shared by every binding of the same file. A missing library or entry point
// raises the automation error on every call that needs it; a later call tries again.
#pragma once

#include <memory>
#include <string>

#include "hostlink/HostLink.h"

namespace vantry {

class ProcessLibrary;

class LoadedHostLink : public HostLink {
public:
    // `library` is the file to load: a bare name goes through the normal search path.
    explicit LoadedHostLink(std::string library);
    ~LoadedHostLink() override;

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

    // Index of an entry point in the resolved table.
    enum Entry : size_t {
        eGetNodeNdx, ehciintr, ehcbeuser, ehchdele, ehctintr, eGetLastComMsg, ehcnm2id, ehchcrea,
        ehcgetas, ehcgetre, ehcputas, eClearWaitTime, equick_get_block, eSetWaitTime, eWaitDone,
        ehcqupdt, eClearWaitDone, eHSleep, ehchndnl, ehcientr, ehcxdodo, ehcdmove, eEntryCount
    };

private:
    void* resolve(Entry entry);

    std::string library_;
    const ProcessLibrary* loaded_ = nullptr;  // the process's copy, once it has been found
};

}  // namespace vantry
