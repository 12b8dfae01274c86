#include "NodeWatch.h"

namespace vantry::roads {

HostLink& NodeWatch::reach(const char* entry, int32_t node) {
    if (node != 0 && held_.count(node) == 0)
        stray_.push_back(std::string(entry) + " on node " + std::to_string(node) +
                         ", which this object does not hold");
    return *library_;
}

int16_t NodeWatch::GetNodeNdx() {
    int16_t node = library_->GetNodeNdx();
    if (node > 0) held_.insert(node);
    return node;
}

int16_t NodeWatch::hciintr(char* connect, int32_t connectLen, int32_t* mode, char* msg,
                           int16_t* msgLen, int32_t node) {
    return reach("hciintr", node).hciintr(connect, connectLen, mode, msg, msgLen, node);
}

int16_t NodeWatch::hcbeuser(char* domain, int32_t* domainLen, char* user, int32_t* userLen,
                            char* msg, int16_t* msgLen, int32_t node) {
    return reach("hcbeuser", node).hcbeuser(domain, domainLen, user, userLen, msg, msgLen, node);
}

int16_t NodeWatch::hchdele(int16_t* count, int32_t node) {
    return reach("hchdele", node).hchdele(count, node);
}

int16_t NodeWatch::hctintr(int32_t node) {
    int16_t status = reach("hctintr", node).hctintr(node);
    // Ended as far as the object knows, whatever the status: it must not call it again.
    held_.erase(node);
    return status;
}

int16_t NodeWatch::GetLastComMsg(char* msg, int16_t* msgLen) {
    return library_->GetLastComMsg(msg, msgLen);
}

int16_t NodeWatch::hcnm2id(char* name, int16_t* nameLen, char* msg, int16_t* msgLen,
                           void* tagId, int32_t node) {
    return reach("hcnm2id", node).hcnm2id(name, nameLen, msg, msgLen, tagId, node);
}

int16_t NodeWatch::hchcrea(int16_t* detail, int16_t* count, void* tagIds, int16_t* uses,
                           int16_t* extras, char* text, int32_t* textLen, char* msg,
                           int16_t* problems, int16_t* statuses, int32_t node) {
    return reach("hchcrea", node).hchcrea(detail, count, tagIds, uses, extras, text, textLen, msg,
                                          problems, statuses, node);
}

int16_t NodeWatch::hcgetas(int16_t* count, int32_t* bufSize, int16_t* handles,
                           int16_t* statuses, int16_t* returned, char* values, int16_t* lengths,
                           int32_t node) {
    return reach("hcgetas", node).hcgetas(count, bufSize, handles, statuses, returned, values,
                                          lengths, node);
}

int16_t NodeWatch::hcgetre(int16_t* count, int16_t* handles, double* values, int32_t node) {
    return reach("hcgetre", node).hcgetre(count, handles, values, node);
}

int16_t NodeWatch::hcputas(int16_t* handle, int16_t* subHandle, char* value, int32_t* valueLen,
                           char* err, int16_t* errLen, char* reply, int16_t* replyLen,
                           int32_t node) {
    return reach("hcputas", node).hcputas(handle, subHandle, value, valueLen, err, errLen, reply,
                                          replyLen, node);
}

int16_t NodeWatch::ClearWaitTime(int32_t node) { return reach("ClearWaitTime", node).ClearWaitTime(node); }
int16_t NodeWatch::quick_get_block(int32_t node) { return reach("quick_get_block", node).quick_get_block(node); }
int16_t NodeWatch::SetWaitTime(int32_t node) { return reach("SetWaitTime", node).SetWaitTime(node); }
int16_t NodeWatch::WaitDone(int32_t node) { return reach("WaitDone", node).WaitDone(node); }

int16_t NodeWatch::hcqupdt(int16_t* maxCount, int16_t* count, int16_t* handles, int16_t* scratch,
                           int32_t node) {
    return reach("hcqupdt", node).hcqupdt(maxCount, count, handles, scratch, node);
}

int16_t NodeWatch::ClearWaitDone(int32_t node) { return reach("ClearWaitDone", node).ClearWaitDone(node); }
int16_t NodeWatch::HSleep(int32_t* milliseconds) { return library_->HSleep(milliseconds); }

int16_t NodeWatch::hchndnl(int16_t* handle, int16_t* subHandle, int16_t* direction, char* choice,
                           int16_t* choiceLen, char* err, int16_t* errLen, int32_t node) {
    return reach("hchndnl", node).hchndnl(handle, subHandle, direction, choice, choiceLen, err,
                                          errLen, node);
}

int16_t NodeWatch::hcientr(int16_t* handle, int16_t* subHandle, int16_t* number1, char* prompt,
                           int16_t* promptLen, int16_t* number2, int32_t node) {
    return reach("hcientr", node).hcientr(handle, subHandle, number1, prompt, promptLen, number2,
                                          node);
}

int16_t NodeWatch::hcxdodo(int16_t* handle, int16_t* subHandle, char* err, int16_t* errLen,
                           char* reply, int16_t* replyLen, char* third, int32_t* thirdLen,
                           int32_t node) {
    return reach("hcxdodo", node).hcxdodo(handle, subHandle, err, errLen, reply, replyLen, third,
                                          thirdLen, node);
}

int16_t NodeWatch::hcdmove(int16_t* detail, int16_t* count, void* tagIdPair, int32_t node) {
    return reach("hcdmove", node).hcdmove(detail, count, tagIdPair, node);
}

}  // namespace vantry::roads
