// The host bridge's side of the channel: it maps the section it was handed and each block of
// frames the worker makes, starts one thread for each slot that the worker opens, and makes
// each slot's calls in order on that thread. It leaves when the worker process ends or the
// worker says it is done, after its threads have stopped: the sections stay mapped while any
// of them runs.
#pragma once

#include <windows.h>

#include <array>
#include <atomic>
#include <memory>
#include <string>

#include "platform/win32/BridgeChannel.h"
#include "platform/win32/SharedSection.h"
#include "platform/win32/WinHandles.h"

namespace vantry::hostbridge {

class BridgeServer {
public:
    // The three handles the worker passed down: the section, its control event, itself.
    BridgeServer(HANDLE section, HANDLE control, HANDLE worker);
    ~BridgeServer();
    BridgeServer(const BridgeServer&) = delete;
    BridgeServer& operator=(const BridgeServer&) = delete;

    // Serves until the worker ends or closes the channel: 0, or 1 when the channel is not one
    // (or a block of it cannot be mapped).
    int run();

    // What a slot's thread works on.
    struct Served {
        bridge::SlotHeader* header = nullptr;
        forwarding::Frame* frame = nullptr;
        std::wstring workerFolder;
        HANDLE stop = nullptr;
        std::atomic<bool> busy{false};  // a thread serves the slot: kept here, not in the section
        win32::UniqueHandle thread;
    };

private:
    bool mapNewBlocks();
    void startOpenedSlots();
    void stopServing();

    win32::SharedSection section_;
    bool mapped_ = false;
    win32::UniqueHandle control_;
    win32::UniqueHandle worker_;
    win32::UniqueHandle stop_;
    std::wstring workerFolder_;
    uint32_t blocksMapped_ = 0;
    std::array<win32::SharedSection, bridge::kMostBlocks> blocks_;
    std::unique_ptr<Served[]> served_;
};

}  // namespace vantry::hostbridge
