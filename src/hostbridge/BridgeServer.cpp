#include "hostbridge/BridgeServer.h"

#include "automation/AutomationError.h"
#include "hostbridge/SearchedHostLink.h"
#include "hostbridge/SimulatorControls.h"
#include "hostlink/CallFrame.h"
#include "platform/win32/CallerToken.h"
#include "platform/win32/SpinSignal.h"

namespace vantry::hostbridge {

using bridge::Channel;
using bridge::SlotState;

namespace {

// A serving thread's stack: reserved, as the default thread's, so that a thousand of them fit
// the bridge's address space beside their frames.
constexpr SIZE_T kServeStack = 1024 * 1024;
// How long the serving threads have to stop once the bridge leaves: one held inside the host
// library ends with the process instead.
constexpr DWORD kStopMs = 2000;

void* resolveControl(const char* name, void* library) {
    return static_cast<SearchedHostLink*>(library)->symbol(name);
}

// The call in the frame, under the calling thread's identity.
void makeCall(forwarding::Frame& frame, win32::CallerToken& caller, uint64_t token,
              SearchedHostLink& library) {
    if (!caller.take(token)) {
        const BStr text =
            ascii("Internal error (the host bridge cannot take the caller's identity)");
        forwarding::setFault(frame, hresult::Unexpected, text.data(), text.size());
        return;
    }
    if (frame.header.entry >= forwarding::kFirstForwarded) {
        forwarding::ForwardedCalls controls(forwarding::kControlPlans.data(),
                                            forwarding::kControlCalls.data(),
                                            forwarding::kControlCount, resolveControl, &library);
        forwarding::runCall(frame, controls);
    } else {
        forwarding::runCall(frame, library);
    }
}

// One slot's calls, in order, on this thread, until the worker closes the slot or the bridge
// stops.
DWORD WINAPI serve(void* param) {
    auto& served = *static_cast<BridgeServer::Served*>(param);
    bridge::SlotHeader& slot = *served.header;
    win32::UniqueHandle request(
        reinterpret_cast<HANDLE>(static_cast<uintptr_t>(slot.requestEvent)));
    win32::UniqueHandle reply(reinterpret_cast<HANDLE>(static_cast<uintptr_t>(slot.replyEvent)));
    bool closed = false;
    {
        SearchedHostLink library(served.workerFolder);
        win32::CallerToken caller;
        for (uint32_t n = 1;; ++n) {
            if (win32::awaitCounter(slot.request, n, slot.bridgeSleeps, request.get(), served.stop,
                                    INFINITE) != win32::Awaited::Reached)
                break;
            if (slot.state.load() == static_cast<uint32_t>(SlotState::Closing)) {
                closed = true;
                break;
            }
            makeCall(*served.frame, caller, slot.callToken, library);
            win32::raiseCounter(slot.reply, n, slot.callerSleeps, reply.get());
        }
    }
    served.busy.store(false);
    // The worker may hand the slot to another thread once it is free here and there.
    if (closed) slot.state.store(static_cast<uint32_t>(SlotState::Free));
    return 0;
}

}  // namespace

BridgeServer::BridgeServer(HANDLE section, HANDLE control, HANDLE worker)
    : control_(control),
      worker_(worker),
      stop_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      served_(std::make_unique<Served[]>(bridge::kMostSlots)) {
    mapped_ = section_.open(section, sizeof(Channel)) && stop_;
}

BridgeServer::~BridgeServer() { stopServing(); }

// The blocks the worker made since the last look: each frame between two guard pages.
bool BridgeServer::mapNewBlocks() {
    Channel& channel = *static_cast<Channel*>(section_.view());
    const uint32_t made = channel.header.blocks.load();
    if (made > bridge::kMostBlocks) return false;
    for (; blocksMapped_ < made; ++blocksMapped_) {
        win32::SharedSection& block = blocks_[blocksMapped_];
        const uint64_t handle = channel.header.blockSections[blocksMapped_];
        if (!block.open(reinterpret_cast<HANDLE>(static_cast<uintptr_t>(handle)),
                        bridge::kBlockSize))
            return false;
        for (uint32_t i = 0; i <= bridge::kSlotsPerBlock; ++i)
            if (!block.guard(bridge::guardOffset(i), bridge::kPage)) return false;
        auto* base = static_cast<unsigned char*>(block.view());
        for (uint32_t i = 0; i < bridge::kSlotsPerBlock; ++i) {
            Served& served = served_[blocksMapped_ * bridge::kSlotsPerBlock + i];
            served.header = &channel.slots[blocksMapped_ * bridge::kSlotsPerBlock + i];
            served.frame = reinterpret_cast<forwarding::Frame*>(base + bridge::frameOffset(i));
            served.workerFolder = workerFolder_;
            served.stop = stop_.get();
        }
    }
    return true;
}

void BridgeServer::startOpenedSlots() {
    for (uint32_t i = 0; i < blocksMapped_ * bridge::kSlotsPerBlock; ++i) {
        Served& served = served_[i];
        if (served.busy.load()) continue;
        auto expected = static_cast<uint32_t>(SlotState::Opening);
        if (!served.header->state.compare_exchange_strong(expected,
                                                          static_cast<uint32_t>(SlotState::Open)))
            continue;
        if (served.thread) WaitForSingleObject(served.thread.get(), INFINITE);  // left already
        served.busy.store(true);
        served.thread.reset(CreateThread(nullptr, kServeStack, serve, &served,
                                         STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
        if (!served.thread) served.busy.store(false);
    }
}

// Every serving thread stops before the sections are unmapped; one that does not within the
// time (held inside the host library) ends with the process, here, before anything unmaps.
void BridgeServer::stopServing() {
    if (!served_) return;
    if (stop_) SetEvent(stop_.get());
    const ULONGLONG start = GetTickCount64();
    for (uint32_t i = 0; i < bridge::kMostSlots; ++i) {
        Served& served = served_[i];
        if (!served.thread) continue;
        const ULONGLONG spent = GetTickCount64() - start;
        const DWORD left = spent < kStopMs ? static_cast<DWORD>(kStopMs - spent) : 0;
        if (WaitForSingleObject(served.thread.get(), left) != WAIT_OBJECT_0)
            TerminateProcess(GetCurrentProcess(), 3);
    }
    served_.reset();
}

int BridgeServer::run() {
    if (!mapped_) return 1;
    Channel& channel = *static_cast<Channel*>(section_.view());
    const uint32_t folderLength = channel.header.workerFolderLength;
    if (channel.header.magic != bridge::kChannelMagic ||
        channel.header.slotCount != bridge::kMostSlots ||
        channel.header.blockSize != bridge::kBlockSize || folderLength > bridge::kFolderChars)
        return 1;
    workerFolder_.assign(channel.header.workerFolder, channel.header.workerFolder + folderLength);
    channel.header.ready.store(1);
    for (;;) {
        HANDLE waits[] = {control_.get(), worker_.get()};
        if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0 ||
            channel.header.closing.load())
            break;
        if (!mapNewBlocks()) {
            stopServing();
            return 1;
        }
        startOpenedSlots();
    }
    stopServing();
    return 0;
}

}  // namespace vantry::hostbridge
