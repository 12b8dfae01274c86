// Status and diagnostic members of DBInterface.
#include "core/DBInterface.h"
#include "core/BorrowedCallBuffers.h"
#include "model/CallBuffers.h"
#include "hostlink/GuardedHostLink.h"

namespace vantry {

// Answers come from stored or fixed text, except LastComMsg, which asks the host on each call; the
// debug members ignore their arguments.
BStr DBInterface::GetLastErrMsg() { return LastMsg; }

BStr DBInterface::LastComMsg() {
    // Held until the return, because msg refers into these buffers.
    BorrowedCallBuffers call = callBuffers();
    ComMessage& msg = call->freshComMsg();
    int16_t msgLen = 0;
    host_->GetLastComMsg(msg.data(), &msgLen);
    return msg.cut(msgLen);
}

BStr DBInterface::ConnectString() { return ConnStr; }

int16_t DBInterface::CSLen() {
    // Clamped before narrowing: a length of 40000 gives 32767, where the bare cast would give
    // -25536.
    return ConnStr.size() > 32767 ? int16_t(32767) : static_cast<int16_t>(ConnStr.size());
}

BStr DBInterface::Test() { return u"Functional test verified."; }

void DBInterface::DebugPrint(const BStr&) {}
void DBInterface::DebugMessage(const BStr&) {}
void DBInterface::DebugAssert(const Variant&) {}

}  // namespace vantry
