#include "hostlink/GuardedHostLink.h"

#include <cstring>
#include <random>
#include <string>
#include <utility>

#include "automation/AutomationError.h"

namespace vantry {
namespace {

// A value that no overrun writes by chance: drawn afresh for each object, so that what a host
// sends cannot be made to match it, and with the top bit of every byte set, so that neither
// NULs nor ASCII text ever fit into any part of it.
GuardValue freshGuardValue() {
    std::random_device source;
    GuardValue value{};
    for (size_t i = 0; i < kGuardSize; i += 4) {
        const uint32_t bits = source();
        for (size_t b = 0; b < 4; ++b)
            value[i + b] = static_cast<unsigned char>(0x80u | ((bits >> (8 * b)) & 0x7Fu));
    }
    return value;
}

}  // namespace

GuardedHostLink::GuardedHostLink(std::shared_ptr<HostLink> library)
    : library_(std::move(library)), value_(freshGuardValue()) {}

void GuardedHostLink::watch(BufferGuard& guard) {
    guard.value = value_;
    guards_.push_back(&guard);
}

bool GuardedHostLink::guardsIntact() const {
    // One pass over every guard, without a branch per guard: this runs after each host call.
    static_assert(kGuardSize == sizeof(uint64_t));
    uint64_t expected = 0;
    std::memcpy(&expected, value_.data(), kGuardSize);
    uint64_t differs = 0;
    for (const BufferGuard* guard : guards_) {
        uint64_t found = 0;
        std::memcpy(&found, guard->value.data(), kGuardSize);
        differs |= found ^ expected;
    }
    return differs == 0;
}

void GuardedHostLink::raiseOverrun() const {
    throw AutomationError(hresult::BufferOverrun,
                          ascii(std::string("hostlink wrote past a buffer in ") + brokenIn_));
}

template <typename Call>
int16_t GuardedHostLink::guarded(const char* entry, Call&& call) {
    if (brokenIn_) raiseOverrun();
    const int16_t status = call(*library_);
    if (!guardsIntact()) {
        brokenIn_ = entry;
        raiseOverrun();
    }
    return status;
}

int16_t GuardedHostLink::GetNodeNdx() {
    return guarded("GetNodeNdx", [&](HostLink& l) { return l.GetNodeNdx(); });
}

int16_t GuardedHostLink::hciintr(char* connect, int32_t connectLen, int32_t* mode, char* msg,
                                 int16_t* msgLen, int32_t node) {
    return guarded("hciintr", [&](HostLink& l) {
        return l.hciintr(connect, connectLen, mode, msg, msgLen, node);
    });
}

int16_t GuardedHostLink::hcbeuser(char* domain, int32_t* domainLen, char* user, int32_t* userLen,
                                  char* msg, int16_t* msgLen, int32_t node) {
    return guarded("hcbeuser", [&](HostLink& l) {
        return l.hcbeuser(domain, domainLen, user, userLen, msg, msgLen, node);
    });
}

int16_t GuardedHostLink::hchdele(int16_t* count, int32_t node) {
    return guarded("hchdele", [&](HostLink& l) { return l.hchdele(count, node); });
}

int16_t GuardedHostLink::hctintr(int32_t node) {
    return guarded("hctintr", [&](HostLink& l) { return l.hctintr(node); });
}

int16_t GuardedHostLink::GetLastComMsg(char* msg, int16_t* msgLen) {
    return guarded("GetLastComMsg", [&](HostLink& l) { return l.GetLastComMsg(msg, msgLen); });
}

int16_t GuardedHostLink::hcnm2id(char* name, int16_t* nameLen, char* msg, int16_t* msgLen,
                                 void* tagId, int32_t node) {
    return guarded("hcnm2id",
                   [&](HostLink& l) { return l.hcnm2id(name, nameLen, msg, msgLen, tagId, node); });
}

int16_t GuardedHostLink::hchcrea(int16_t* detail, int16_t* count, void* tagIds, int16_t* uses,
                                 int16_t* extras, char* text, int32_t* textLen, char* msg,
                                 int16_t* problems, int16_t* statuses, int32_t node) {
    return guarded("hchcrea", [&](HostLink& l) {
        return l.hchcrea(detail, count, tagIds, uses, extras, text, textLen, msg, problems,
                         statuses, node);
    });
}

int16_t GuardedHostLink::hcgetas(int16_t* count, int32_t* bufSize, int16_t* handles,
                                 int16_t* statuses, int16_t* returned, char* values,
                                 int16_t* lengths, int32_t node) {
    return guarded("hcgetas", [&](HostLink& l) {
        return l.hcgetas(count, bufSize, handles, statuses, returned, values, lengths, node);
    });
}

int16_t GuardedHostLink::hcgetre(int16_t* count, int16_t* handles, double* values, int32_t node) {
    return guarded("hcgetre", [&](HostLink& l) { return l.hcgetre(count, handles, values, node); });
}

int16_t GuardedHostLink::hcputas(int16_t* handle, int16_t* subHandle, char* value,
                                 int32_t* valueLen, char* err, int16_t* errLen, char* reply,
                                 int16_t* replyLen, int32_t node) {
    return guarded("hcputas", [&](HostLink& l) {
        return l.hcputas(handle, subHandle, value, valueLen, err, errLen, reply, replyLen, node);
    });
}

int16_t GuardedHostLink::ClearWaitTime(int32_t node) {
    return guarded("ClearWaitTime", [&](HostLink& l) { return l.ClearWaitTime(node); });
}

int16_t GuardedHostLink::quick_get_block(int32_t node) {
    return guarded("quick_get_block", [&](HostLink& l) { return l.quick_get_block(node); });
}

int16_t GuardedHostLink::SetWaitTime(int32_t node) {
    return guarded("SetWaitTime", [&](HostLink& l) { return l.SetWaitTime(node); });
}

int16_t GuardedHostLink::WaitDone(int32_t node) {
    return guarded("WaitDone", [&](HostLink& l) { return l.WaitDone(node); });
}

int16_t GuardedHostLink::hcqupdt(int16_t* maxCount, int16_t* count, int16_t* handles,
                                 int16_t* scratch, int32_t node) {
    return guarded("hcqupdt",
                   [&](HostLink& l) { return l.hcqupdt(maxCount, count, handles, scratch, node); });
}

int16_t GuardedHostLink::ClearWaitDone(int32_t node) {
    return guarded("ClearWaitDone", [&](HostLink& l) { return l.ClearWaitDone(node); });
}

int16_t GuardedHostLink::HSleep(int32_t* milliseconds) {
    return guarded("HSleep", [&](HostLink& l) { return l.HSleep(milliseconds); });
}

int16_t GuardedHostLink::hchndnl(int16_t* handle, int16_t* subHandle, int16_t* direction,
                                 char* choice, int16_t* choiceLen, char* err, int16_t* errLen,
                                 int32_t node) {
    return guarded("hchndnl", [&](HostLink& l) {
        return l.hchndnl(handle, subHandle, direction, choice, choiceLen, err, errLen, node);
    });
}

int16_t GuardedHostLink::hcientr(int16_t* handle, int16_t* subHandle, int16_t* number1,
                                 char* prompt, int16_t* promptLen, int16_t* number2, int32_t node) {
    return guarded("hcientr", [&](HostLink& l) {
        return l.hcientr(handle, subHandle, number1, prompt, promptLen, number2, node);
    });
}

int16_t GuardedHostLink::hcxdodo(int16_t* handle, int16_t* subHandle, char* err, int16_t* errLen,
                                 char* reply, int16_t* replyLen, char* third, int32_t* thirdLen,
                                 int32_t node) {
    return guarded("hcxdodo", [&](HostLink& l) {
        return l.hcxdodo(handle, subHandle, err, errLen, reply, replyLen, third, thirdLen, node);
    });
}

int16_t GuardedHostLink::hcdmove(int16_t* detail, int16_t* count, void* tagIdPair, int32_t node) {
    return guarded("hcdmove",
                   [&](HostLink& l) { return l.hcdmove(detail, count, tagIdPair, node); });
}

}  // namespace vantry
