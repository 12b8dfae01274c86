// A host library in front of the real one for one DBInterface object: it passes every call
// through unchanged and keeps the nodes that the library handed to this object and the
// object has not ended, so that a call reaching any other node is seen at once.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "hostlink/HostLink.h"

namespace vantry::roads {

class NodeWatch : public HostLink {
public:
    explicit NodeWatch(std::shared_ptr<HostLink> library) : library_(std::move(library)) {}

    // Nodes that GetNodeNdx gave this object and that it has not ended with hctintr.
    const std::set<int32_t>& held() const { return held_; }
    // Calls made to a node the object does not hold, since the last take.
    std::vector<std::string> takeStrayCalls() { return std::move(stray_); }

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
    // Node 0 stands for "no connection" and may always be passed.
    HostLink& reach(const char* entry, int32_t node);

    std::shared_ptr<HostLink> library_;
    std::set<int32_t> held_;
    std::vector<std::string> stray_;
};

}  // namespace vantry::roads
