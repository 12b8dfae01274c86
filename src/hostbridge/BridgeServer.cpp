/*
 * Runs the bridge's end of a channel in shared memory. The server checks the channel's header,
 * copies the worker's folder, raises the ready flag and then sleeps until the control event or the
 * worker handle is signalled. A wake by the control event scans the slots and gives each newly
 * opened one a detached thread. That thread answers numbered requests one at a time through its
 * own library link, and marks the slot free when it stops.
 */
#include "hostbridge/BridgeServer.h"

#include <thread>

#include "hostbridge/SearchedHostLink.h"
#include "hostlink/CallFrame.h"
#include "hostlink/SimulatorControls.h"
#include "platform/win32/SpinSignal.h"

namespace vantry::hostbridge {

using bridge::Channel;
using bridge::Slot;
using bridge::SlotState;

namespace {

void* resolveControl(const char* name, void* library) {
    return static_cast<SearchedHostLink*>(library)->symbol(name);
}

// One slot's calls, in order, on this thread, until the worker closes the slot.
void serve(Slot& slot, std::wstring workerFolder) {
    win32::UniqueHandle request(
        reinterpret_cast<HANDLE>(static_cast<uintptr_t>(slot.header.requestEvent)));
    win32::UniqueHandle reply(
        reinterpret_cast<HANDLE>(static_cast<uintptr_t>(slot.header.replyEvent)));
    SearchedHostLink library(std::move(workerFolder));
    // Requests and replies share one numbering from 1: request 3 is answered by reply 3.
    for (uint32_t n = 1;; ++n) {
        if (win32::awaitCounter(slot.header.request, n, slot.header.bridgeSleeps, request.get(),
                                nullptr, INFINITE) != win32::Awaited::Reached)
            break;
        // Closing also arrives as a counted request, so the state is read after the wait; it gets
        // no reply.
        if (slot.header.state.load() == static_cast<uint32_t>(SlotState::Closing)) break;
        if (slot.frame.header.entry >= forwarding::kFirstControl)
            forwarding::runControl(slot.frame, resolveControl, &library);
        else
            forwarding::runCall(slot.frame, library);
        win32::raiseCounter(slot.header.reply, n, slot.header.callerSleeps, reply.get());
    }
    // Both handles are closed before the slot reads Free, so a free slot has none of them left
    // open here.
    request.reset();
    reply.reset();
    slot.header.state.store(static_cast<uint32_t>(SlotState::Free));
}

}  // namespace

BridgeServer::BridgeServer(HANDLE section, HANDLE control, HANDLE worker)
    : control_(control), worker_(worker) {
    mapped_ = section_.open(section, sizeof(Channel));
}

void BridgeServer::startOpenedSlots() {
    Channel& channel = *static_cast<Channel*>(section_.view());
    for (Slot& slot : channel.slots) {
        auto expected = static_cast<uint32_t>(SlotState::Opening);
        // The exchange claims the slot: a later scan finds Open and starts no second thread for
        // it.
        if (slot.header.state.compare_exchange_strong(expected,
                                                      static_cast<uint32_t>(SlotState::Open)))
            std::thread(serve, std::ref(slot), workerFolder_).detach();
    }
}

int BridgeServer::run() {
    if (!mapped_) return 1;
    Channel& channel = *static_cast<Channel*>(section_.view());
    if (channel.header.magic != bridge::kChannelMagic ||
        channel.header.slotCount != bridge::kSlotCount || channel.header.slotSize != sizeof(Slot) ||
        channel.header.workerFolderLength > bridge::kFolderChars)
        return 1;
    // Copied before ready is set and before a thread starts, since each thread takes its own copy.
    workerFolder_.assign(channel.header.workerFolder,
                         channel.header.workerFolder + channel.header.workerFolderLength);
    channel.header.ready.store(1);
    for (;;) {
        HANDLE waits[] = {control_.get(), worker_.get()};
        // Any result but the control event, a failed wait included, ends the service.
        if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) return 0;
        if (channel.header.closing.load()) return 0;
        startOpenedSlots();
    }
}

}  // namespace vantry::hostbridge
