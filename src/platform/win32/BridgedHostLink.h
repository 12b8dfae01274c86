// The host library of a 64-bit process: the real library is 32-bit only, so every host call
// is made by the host bridge, a 32-bit helper process (VantryBridge.exe) that loads it. The
// calls go through shared sections; only the host calls cross, each as one call frame.
//
// One bridge serves the whole process, started on first use and shared by every object; it
// runs as the process's own identity and reaches nothing but the handles it is handed. Each
// calling thread has its own slot, served in order by one thread of the bridge; a thread
// beyond the most the bridge serves waits for a slot that another thread gives back. When the
// bridge ends during a call, or does not answer within the timeout (and is then stopped),
// the call raises an automation error, and the next call starts a fresh bridge.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hostlink/FramedHostLink.h"
#include "platform/win32/BridgeChannel.h"

namespace vantry {

// The bridge's file name; it is installed beside the 64-bit module that holds this binding.
const wchar_t* hostBridgeFileName();
// Where the process's bridge is looked for: beside the module that holds this binding.
std::wstring hostBridgePath();

struct BridgeOptions {
    std::wstring helper = hostBridgePath();
    uint32_t timeoutMs = 60000;                 // a call that takes longer stops the bridge
    uint32_t mostThreads = bridge::kMostSlots;  // threads served at once; more wait for a slot
};

class HostBridge;

class BridgedHostLink : public forwarding::FramedHostLink {
public:
    BridgedHostLink();  // the process's bridge
    explicit BridgedHostLink(std::shared_ptr<HostBridge> bridge);
    ~BridgedHostLink() override;

    // A bridge of its own, apart from the process's (tests, benchmarks).
    static std::shared_ptr<HostBridge> privateBridge(BridgeOptions options);
    // The process id of the bridge that now serves, or 0 when none runs.
    static uint32_t bridgeProcessId(const HostBridge& bridge);
    static std::shared_ptr<HostBridge> processBridge();
    // The sections of the channel to the bridge that now serves, as handles of this process
    // (the control section first); empty when none runs.
    static std::vector<void*> channelSections(const HostBridge& bridge);

    // The thread's token is looked at once per member call, not once per host call.
    void memberCallChanged(bool inside) override;

    // Each bridge started afresh is a new incarnation: its nodes are numbered anew.
    uint32_t generation() override;
    uint32_t expectGeneration(uint32_t generation) override;

protected:
    CallSlot frameForCall() override;
    forwarding::Answer exchange(forwarding::Frame& frame, const forwarding::Layout& layout,
                                const char* name) override;

private:
    std::shared_ptr<HostBridge> bridge_;
    uint32_t expected_ = 0;  // the incarnation the calling object holds its calls to (0: any)
};

}  // namespace vantry
