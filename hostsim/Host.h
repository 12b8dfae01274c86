// The simulated host's state for the whole process: the node table, the plants that
// connections share, the library's last messages, armed failures and the clock.
//
// Locking, as a real host's client library would have it: calls on different nodes run side
// by side. Every entry point holds the calls lock shared for its whole call (see Call); the
// control functions take it exclusively, so they see no call under way. Within a call, each
// node has its own lock, held from the call's first look at the node to its end; a plant,
// which many nodes share, has a reader-writer lock of its own, taken alone only by its scans,
// and one for each of its loops, taken alone by a write to that loop; the plant table, the armed
// failures and the last messages have small locks of their own, and the call counts are
// atomic. The calls lock, the plants' locks and the counts are spread over shares by thread
// (see ReadMostlyLock). Lock order: calls, node, plant, then any of the small ones.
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
#include "SharedLock.h"
#include "SimClock.h"

namespace hostsim {

constexpr int kDefaultNodeLimit = 32;
constexpr int kMostNodes = 256;
constexpr size_t kMostHandlesPerNode = 4000;
constexpr int16_t kMostHandlesPerCreate = 400;
constexpr int kEntryPointCount = 22;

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

    // The calls lock: shared by every entry point's call, exclusive for the controls.
    ReadMostlyLock& mutex() { return calls_; }

    // ---- in a call (calls lock shared) or a control (exclusive) ----
    std::optional<int16_t> takeFailure(std::string_view entry);
    int16_t handOutNode();              // 0 when none is free; waits for no other call
    std::mutex& nodeLock(int32_t node) { return nodeLocks_[node - 1]; }  // 1 to kMostNodes
    // The next two need the node's lock in a call.
    Node* nodeInUse(int32_t node);      // null when the node is not handed out
    void endNode(int32_t node);
    int nodeLimit() const { return nodeLimit_; }
    std::shared_ptr<Plant> plantFor(const ConnectOptions& options);
    // The last message is the calling thread's own: GetLastComMsg names no node, and pages
    // served on other threads must not read each other's messages.
    void setMessage(std::string text);
    std::string message() const;
    const SimClock& clock() const { return clock_; }
    void countCall(const char* entry, size_t share);  // share: below ReadMostlyLock::kShares
    std::optional<int16_t> takeSpoiledCreate();

    // ---- in a control only (calls lock exclusive) ----
    int nodesInUse() const;
    void setNodeLimit(int count) { nodeLimit_ = count; }
    SimClock& clock() { return clock_; }
    // The call of `entry` after the next `passes` ones returns `status`.
    void armFailure(std::string entry, long passes, int16_t status);
    // The position (1-based) from which the next hchcrea finds its identifiers spoiled.
    void armSpoiledCreate(int16_t position) { spoiledFrom_ = position; }
    long callCount(const std::string& entry) const;
    void reset();

    // ---- anywhere ----
    std::atomic<bool> instantSleep{false};

private:
    Host();

    ReadMostlyLock calls_;
    std::vector<Node> nodes_ = std::vector<Node>(kMostNodes);  // node n is entry n - 1
    std::mutex nodeLocks_[kMostNodes];
    // Which nodes are handed out, claimed without the nodes' locks: a thread that asks for a
    // node must not wait for the calls under way on every node below the free one.
    std::atomic<bool> claimed_[kMostNodes] = {};
    int nodeLimit_ = kDefaultNodeLimit;
    std::mutex plantsLock_;
    std::map<std::string, std::shared_ptr<Plant>> plants_;
    uint32_t nextSerial_ = 0x5100;
    struct ArmedFailure {
        long passes;  // calls let through before the failing one
        int16_t status;
    };
    std::mutex failuresLock_;
    std::map<std::string, ArmedFailure, std::less<>> failures_;
    std::atomic<size_t> armedFailures_{0};  // failures_.size(): most calls need not lock
    std::atomic<int16_t> spoiledFrom_{0};   // 0: the next hchcrea is not spoiled
    // The counters of the calls of each entry point, spread over a few shares by thread so
    // that the threads do not write one line at every call; made with the host, no lock.
    std::map<std::string, int, std::less<>> entryIndex_;
    static constexpr size_t kCountShares = ReadMostlyLock::kShares;
    struct alignas(64) CallCounts {
        std::atomic<long> calls[kEntryPointCount] = {};
    };
    CallCounts callCounts_[kCountShares];
    // The last messages, spread over a few locks by thread.
    struct alignas(64) MessageShard {
        mutable std::mutex lock;
        std::map<std::thread::id, std::string> byThread;
    };
    static constexpr size_t kMessageShards = 16;
    MessageShard& shardOfThisThread() const;
    mutable MessageShard messages_[kMessageShards];
    SimClock clock_;
};

// The tag identifier block: the tag number + 1 and the plant's serial, little-endian.
void encodeTagId(void* block, uint32_t serial, int32_t tag);
std::optional<int32_t> decodeTagId(const void* block, const Plant& plant);

}  // namespace hostsim
