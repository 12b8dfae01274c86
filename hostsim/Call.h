// What every host entry point does first and last: hold the calls lock shared for the whole
// call and its node's and plant's locks from its first look at them, answer an armed
// failure, check the node, and leave a message for GetLastComMsg. A call works on one node.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <string>

#include "Host.h"
#include "SharedLock.h"
#include "hostsim.h"

namespace hostsim {

class Call {
public:
    explicit Call(const char* entry);

    Host& host() { return host_; }

    // The status that hostsim_fail_next armed for this entry point, once.
    std::optional<int16_t> injected();

    // Leaves "<entry>: <why>" as the library's last message and returns `status`.
    int16_t fail(int16_t status, const std::string& why);
    void note(std::string text) { host_.setMessage(std::move(text)); }

    // False (and a message) when a pointer the call needs is null.
    bool present(std::initializer_list<const void*> pointers);

    // The node when it is handed out, locked for the rest of the call; otherwise null.
    Node* nodeInUse(int32_t node);

    // The node when it is connected and, unless `needsLink` is false, its link is up;
    // its plant has run up to now and is held shared for the rest of the call (a write locks
    // the loop it changes). Otherwise null, with `status` and the message set.
    Node* connected(int32_t node, int16_t& status, bool needsLink = true);

    // Handle `number` of `node` (1-based), or null with `status` and the message set.
    NodeHandle* handle(Node& node, int32_t nodeNumber, int16_t number, int16_t& status);

private:
    void lockPlant(Plant& plant);

    Host& host_;
    const char* entry_;
    const size_t share_;  // this thread's share of the read-mostly locks and the counts
    // Released in the opposite order: plant, node, calls.
    SharedHold calls_;
    std::unique_lock<std::mutex> node_;
    int32_t lockedNode_ = 0;
    SharedHold plantRead_;
};

// Runs `body` as entry point `entry`: armed failures first, and nothing thrown ever
// crosses the C boundary.
template <typename Body>
int16_t runCall(const char* entry, Body body) {
    try {
        Call call(entry);
        if (auto status = call.injected()) return *status;
        return body(call);
    } catch (...) {
        Host::instance().setMessage(std::string(entry) + ": the host library ran out of memory");
        return HOSTSIM_INTERNAL_ERROR;
    }
}

}  // namespace hostsim
