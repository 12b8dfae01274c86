// The channel between a 64-bit process and the 32-bit host bridge it starts: one shared
// section that both map, laid out here for both. Each calling thread of the worker owns one
// slot, served by one thread of the bridge, so the calls of a thread reach the host library
// in order and on one thread of its own. A slot holds one call frame and the two counters
// that signal a call and its answer; the control event tells the bridge that a slot was
// opened or that the worker is done.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "hostlink/CallFrame.h"

namespace vantry::bridge {

constexpr uint32_t kChannelMagic = 0x56425231;  // "VBR1"
constexpr uint32_t kSlotCount = 256;            // calling threads served at once
constexpr size_t kFolderChars = 1024;

// A slot's life: the worker claims a free one, makes its events and opens it; the bridge
// starts its thread; the worker closes it when its thread ends; the bridge frees it.
enum class SlotState : uint32_t { Free, Claimed, Opening, Open, Closing };

struct alignas(64) SlotHeader {
    std::atomic<uint32_t> state;
    std::atomic<uint32_t> request;  // calls sent, counted from 1
    std::atomic<uint32_t> reply;    // calls answered
    std::atomic<uint32_t> bridgeSleeps;
    std::atomic<uint32_t> callerSleeps;
    uint32_t reserved;
    uint64_t requestEvent;  // the bridge's handles of the slot's two events
    uint64_t replyEvent;
};

struct alignas(64) Slot {
    SlotHeader header;
    forwarding::Frame frame;
};

struct alignas(64) ChannelHeader {
    uint32_t magic;
    uint32_t slotCount;
    uint32_t slotSize;
    std::atomic<uint32_t> ready;    // set by the bridge once it has mapped the channel
    std::atomic<uint32_t> closing;  // set by the worker: the bridge leaves
    uint32_t workerFolderLength;
    char16_t workerFolder[kFolderChars];  // the worker program's folder, for the library search
};

struct Channel {
    ChannelHeader header;
    Slot slots[kSlotCount];
};

static_assert(std::atomic<uint32_t>::is_always_lock_free);
static_assert(sizeof(SlotHeader) == 64);
static_assert(offsetof(Channel, slots) % 64 == 0);

}  // namespace vantry::bridge
