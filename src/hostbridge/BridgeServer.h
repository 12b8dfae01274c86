// The host bridge's side of the channel: it maps the section it was handed, starts one thread
// for each slot that the worker opens, and makes each slot's calls in order on that thread.
// It leaves when the worker process ends or the worker says it is done.
#pragma once

#include <windows.h>

#include <string>

#include "platform/win32/BridgeChannel.h"
#include "platform/win32/SharedSection.h"
#include "platform/win32/WinHandles.h"

namespace vantry::hostbridge {

class BridgeServer {
public:
    // The three handles the worker passed down: the section, its control event, itself.
    BridgeServer(HANDLE section, HANDLE control, HANDLE worker);

    // Serves until the worker ends or closes the channel: 0, or 1 when the channel is not one.
    int run();

private:
    void startOpenedSlots();

    win32::SharedSection section_;
    bool mapped_ = false;
    win32::UniqueHandle control_;
    win32::UniqueHandle worker_;
    std::wstring workerFolder_;
};

}  // namespace vantry::hostbridge
