// The simulated host's state for the whole process: the node table, the plants that
// connections share, the library's last messages, armed failures and the clock. One lock
// guards it all; every entry point holds it for its whole call (see Call).
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "ConnectOptions.h"
#include "Plant.h"
#include "SimClock.h"

namespace hostsim {

constexpr int kDefaultNodeLimit = 32;
constexpr int kMostNodes = 256;
constexpr size_t kMostHandlesPerNode = 4000;
constexpr int16_t kMostHandlesPerCreate = 400;

struct NodeHandle {
    int32_t tag = -1;   // -1: created from a tag id that was not valid; refers to nothing
    uint64_t seen = 0;  // the tag's version when its change was last delivered
};

struct Node {
    bool inUse = false;      // handed out by GetNodeNdx and not yet ended
    bool connected = false;  // hciintr accepted its connect string
    bool linkCut = false;
    std::shared_ptr<Plant> plant;
    std::vector<NodeHandle> handles;  // handle h is entry h - 1
    size_t nextScan = 0;              // where the next hcqupdt starts, so no handle starves
    std::string user;
};

class Host {
public:
    static Host& instance();

    std::mutex& mutex() { return mutex_; }

    // ---- under the lock ----
    std::optional<int16_t> takeFailure(std::string_view entry);
    int16_t handOutNode();              // 0 when none is free
    Node* nodeInUse(int32_t node);      // null when the node is not handed out
    void endNode(int32_t node);
    int nodesInUse() const;
    int nodeLimit() const { return nodeLimit_; }
    void setNodeLimit(int count) { nodeLimit_ = count; }
    std::shared_ptr<Plant> plantFor(const ConnectOptions& options);
    // The last message is the calling thread's own: GetLastComMsg names no node, and pages
    // served on other threads must not read each other's messages.
    void setMessage(std::string text);
    const std::string& message() const;
    SimClock& clock() { return clock_; }
    // The call of `entry` after the next `passes` ones returns `status`.
    void armFailure(std::string entry, long passes, int16_t status) {
        failures_[std::move(entry)] = ArmedFailure{passes, status};
    }
    // The position (1-based) from which the next hchcrea finds its identifiers spoiled.
    void armSpoiledCreate(int16_t position) { spoiledFrom_ = position; }
    std::optional<int16_t> takeSpoiledCreate();
    void countCall(const char* entry) { ++calls_[entry]; }
    long callCount(const std::string& entry) const;
    void reset();

    // ---- without the lock ----
    std::atomic<bool> instantSleep{false};

private:
    Host() = default;

    std::mutex mutex_;
    std::vector<Node> nodes_ = std::vector<Node>(kMostNodes);  // node n is entry n - 1
    int nodeLimit_ = kDefaultNodeLimit;
    std::map<std::string, std::shared_ptr<Plant>> plants_;
    uint32_t nextSerial_ = 0x5100;
    struct ArmedFailure {
        long passes;  // calls let through before the failing one
        int16_t status;
    };
    std::map<std::string, ArmedFailure, std::less<>> failures_;
    int16_t spoiledFrom_ = 0;  // 0: the next hchcrea is not spoiled
    std::map<std::string, long, std::less<>> calls_;
    std::map<std::thread::id, std::string> messages_;
    SimClock clock_;
};

// The tag identifier block: the tag number + 1 and the plant's serial, little-endian.
void encodeTagId(void* block, uint32_t serial, int32_t tag);
std::optional<int32_t> decodeTagId(const void* block, const Plant& plant);

}  // namespace hostsim
