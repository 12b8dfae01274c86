/*
 * Keeps the simulated host's shared state behind one process-wide object and serves calls that run
 * side by side. A node is claimed by an atomic flag, filled under its own lock, and holds its
 * plant by shared pointer, so the use count tells plantFor which plants are idle. Counts and
 * messages are split by thread to keep callers out of each other's way. reset relies on the
 * exclusive calls lock instead of the small ones. The last two functions tie a tag identifier to
 * one plant's serial.
 */
#include "Host.h"

#include <cstring>

namespace hostsim {

namespace {
constexpr size_t kPlantsKeptIdle = 16;  // plants without a connection kept for reconnects
// Threads come and go in a long run; past this many in one share, the messages of all others
// there are let go rather than kept for threads that may be gone.
constexpr size_t kThreadsWithMessages = 1024 / 16;

// The position is the index into the counters. With fewer names than kEntryPointCount the rest
// would be null, and Host::Host would build strings from them.
const char* const kEntryPoints[kEntryPointCount] = {
    "GetNodeNdx", "hciintr", "hcbeuser", "hchdele", "hctintr", "GetLastComMsg", "hcnm2id",
    "hchcrea", "hcgetas", "hcgetre", "hcputas", "ClearWaitTime", "quick_get_block",
    "SetWaitTime", "WaitDone", "hcqupdt", "ClearWaitDone", "HSleep", "hchndnl", "hcientr",
    "hcxdodo", "hcdmove"};
}

Host& Host::instance() {
    static Host host;
    return host;
}

Host::Host() {
    int index = 0;
    for (const char* entry : kEntryPoints) entryIndex_[entry] = index++;
}

void Host::armFailure(std::string entry, long passes, int16_t status) {
    std::lock_guard<std::mutex> lock(failuresLock_);
    failures_[std::move(entry)] = ArmedFailure{passes, status};
    armedFailures_ = failures_.size();
}

std::optional<int16_t> Host::takeFailure(std::string_view entry) {
    if (armedFailures_.load() == 0) return std::nullopt;
    std::lock_guard<std::mutex> lock(failuresLock_);
    auto armed = failures_.find(entry);
    if (armed == failures_.end()) return std::nullopt;
    // Counts down one per call: armed with 2 it goes 2, 1, 0, and the third call gets here with 0
    // and takes the failure.
    if (armed->second.passes > 0) {
        --armed->second.passes;
        return std::nullopt;
    }
    int16_t status = armed->second.status;
    failures_.erase(armed);
    armedFailures_ = failures_.size();
    return status;
}

std::optional<int16_t> Host::takeSpoiledCreate() {
    // Read and cleared in one step, so of two creates at once only one is spoiled.
    int16_t from = spoiledFrom_.exchange(0);
    if (from < 1) return std::nullopt;
    return from;
}

void Host::countCall(const char* entry, size_t share) {
    auto index = entryIndex_.find(entry);
    if (index != entryIndex_.end()) callCounts_[share].calls[index->second].fetch_add(1, std::memory_order_relaxed);
}

int16_t Host::handOutNode() {
    for (int n = 1; n <= nodeLimit_; ++n) {
        // Fresh in every turn, since a failed exchange overwrites it with true, and the next turn
        // would then match a claimed node.
        bool free = false;
        if (!claimed_[n - 1].compare_exchange_strong(free, true)) continue;
        // The claim can come while the call that ended this node still holds its lock, so this
        // waits for that call to finish.
        std::lock_guard<std::mutex> lock(nodeLock(n));
        Node& node = nodes_[static_cast<size_t>(n - 1)];
        node = Node();
        node.inUse = true;
        return static_cast<int16_t>(n);
    }
    return 0;
}

Node* Host::nodeInUse(int32_t node) {
    if (node < 1 || node > kMostNodes || !nodes_[static_cast<size_t>(node - 1)].inUse) return nullptr;
    return &nodes_[static_cast<size_t>(node - 1)];
}

void Host::endNode(int32_t node) {
    if (Node* entry = nodeInUse(node)) {
        *entry = Node();
        claimed_[node - 1] = false;
    }
}

Host::MessageShard& Host::shardOfThisThread() const { return messages_[threadShare(kMessageShards)]; }

void Host::setMessage(std::string text) {
    auto thread = std::this_thread::get_id();
    MessageShard& shard = shardOfThisThread();
    std::lock_guard<std::mutex> lock(shard.lock);
    // 1024 / 16 gives 64: a 65th thread empties its shard before it stores, while a thread already
    // listed adds no entry and clears nothing.
    if (shard.byThread.size() >= kThreadsWithMessages && shard.byThread.count(thread) == 0)
        shard.byThread.clear();
    shard.byThread[thread] = std::move(text);
}

std::string Host::message() const {
    MessageShard& shard = shardOfThisThread();
    std::lock_guard<std::mutex> lock(shard.lock);
    auto own = shard.byThread.find(std::this_thread::get_id());
    // A copy, since the entry may change or vanish once the lock is released.
    return own == shard.byThread.end() ? std::string() : own->second;
}

long Host::callCount(const std::string& entry) const {
    auto index = entryIndex_.find(entry);
    if (index == entryIndex_.end()) return 0;
    long count = 0;
    for (const CallCounts& share : callCounts_) count += share.calls[index->second].load();
    return count;
}

int Host::nodesInUse() const {
    int count = 0;
    for (const Node& node : nodes_) count += node.inUse ? 1 : 0;
    return count;
}

std::shared_ptr<Plant> Host::plantFor(const ConnectOptions& options) {
    std::string key = options.key();
    // Only here, under this lock, does anyone take a new hold of a plant: a plant that the
    // table alone holds is idle.
    std::lock_guard<std::mutex> lock(plantsLock_);
    auto known = plants_.find(key);
    if (known != plants_.end()) return known->second;
    // A plant lives on while no one is connected (its state is the plant's, not a page's),
    // but idle plants beyond a few are let go.
    size_t idle = 0;
    for (const auto& entry : plants_) idle += entry.second.use_count() == 1 ? 1u : 0u;
    // Evicts in key order, not by age, until 15 idle plants are left; with 16 idle, one goes.
    // Plants in use are passed over whatever their number.
    for (auto entry = plants_.begin(); idle >= kPlantsKeptIdle && entry != plants_.end();) {
        if (entry->second.use_count() == 1) {
            entry = plants_.erase(entry);
            --idle;
        } else {
            ++entry;
        }
    }
    // A plant built again for the same key gets a new serial, so tag identifiers from the earlier
    // one no longer decode.
    auto plant = std::make_shared<Plant>(options, nextSerial_++, clock_.nowMs());
    plants_.emplace(std::move(key), plant);
    return plant;
}

void Host::reset() {
    for (Node& node : nodes_) node = Node();
    for (auto& claimed : claimed_) claimed = false;
    nodeLimit_ = kDefaultNodeLimit;
    plants_.clear();  // serials go on counting, so identifiers from before stay invalid
    failures_.clear();
    armedFailures_ = 0;
    spoiledFrom_ = 0;
    for (CallCounts& share : callCounts_)
        for (auto& count : share.calls) count = 0;
    for (MessageShard& shard : messages_) shard.byThread.clear();
    clock_.reset();
    instantSleep = false;
}

void encodeTagId(void* block, uint32_t serial, int32_t tag) {
    // The + 1 keeps 0 from standing for a valid tag: tag 2 with serial 0x5100 becomes 03 00 00 00
    // 00 51 00 00. Shifting byte by byte gives the same block whatever the machine's byte order.
    uint32_t number = static_cast<uint32_t>(tag) + 1;
    unsigned char bytes[8];
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<unsigned char>(number >> (8 * i));
        bytes[4 + i] = static_cast<unsigned char>(serial >> (8 * i));
    }
    std::memcpy(block, bytes, sizeof bytes);
}

std::optional<int32_t> decodeTagId(const void* block, const Plant& plant) {
    unsigned char bytes[8];
    std::memcpy(bytes, block, sizeof bytes);
    uint32_t number = 0, serial = 0;
    for (int i = 0; i < 4; ++i) {
        number |= uint32_t(bytes[i]) << (8 * i);
        serial |= uint32_t(bytes[4 + i]) << (8 * i);
    }
    // The range check keeps a wrong number from becoming an index outside the plant: with 40 tags,
    // 1 to 40 pass and give 0 to 39.
    if (serial != plant.serial() || number < 1 || number > uint32_t(plant.tagCount()))
        return std::nullopt;
    return static_cast<int32_t>(number - 1);
}

}  // namespace hostsim
