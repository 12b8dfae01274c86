// The channel between a 64-bit process and the 32-bit host bridge it starts. Each calling
// thread of the worker owns one slot, served by one thread of the bridge, so the calls of a
// thread reach the host library in order and on one thread of its own.
//
// The control section holds the channel's header and every slot's counters (the two that
// signal a call and its answer) and state; the control event tells the bridge that a slot was
// opened or that the worker is done. The slots' call frames lie apart from it, in blocks of
// frames that the worker makes as more threads call and hands to the bridge: in a block, every
// frame has an inaccessible page before it and after it in the bridge, so a host library that
// writes past or before a buffer of one thread's call faults there (ending the bridge) instead
// of reaching another thread's frame, or any slot's counters.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "hostlink/CallFrame.h"

namespace vantry::bridge {

constexpr uint32_t kChannelMagic = 0x56425232;  // "VBR2"
constexpr uint32_t kSlotsPerBlock = 32;
constexpr uint32_t kMostBlocks = 32;
constexpr uint32_t kMostSlots = kSlotsPerBlock * kMostBlocks;  // calling threads served at once
constexpr size_t kFolderChars = 1024;

constexpr size_t kPage = 4096;
constexpr size_t pagesFor(size_t bytes) { return (bytes + kPage - 1) / kPage * kPage; }
// A frame and the guard page after it; a block starts with a guard page of its own.
constexpr size_t kFrameStride = pagesFor(sizeof(forwarding::Frame)) + kPage;
constexpr size_t kBlockSize = kPage + kSlotsPerBlock * kFrameStride;
constexpr size_t frameOffset(uint32_t inBlock) { return kPage + inBlock * kFrameStride; }
constexpr size_t guardOffset(uint32_t inBlock) { return frameOffset(inBlock) - kPage; }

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
    // The bridge's handle of the calling thread's impersonation token for the call under way,
    // or 0 when the thread runs as the process: the call runs under it (CallerToken.h).
    uint64_t callToken;
};

struct alignas(64) ChannelHeader {
    uint32_t magic;
    uint32_t slotCount;
    uint32_t blockSize;
    std::atomic<uint32_t> ready;    // set by the bridge once it has mapped the channel
    std::atomic<uint32_t> closing;  // set by the worker: the bridge leaves
    uint32_t workerFolderLength;
    char16_t workerFolder[kFolderChars];  // the worker program's folder, for the library search
    std::atomic<uint32_t> blocks;         // blocks made, each before any of its slots opens
    uint32_t reserved;
    uint64_t blockSections[kMostBlocks];  // the bridge's handle of each block's section
};

struct Channel {
    ChannelHeader header;
    SlotHeader slots[kMostSlots];
};

static_assert(std::atomic<uint32_t>::is_always_lock_free);
static_assert(sizeof(SlotHeader) == 64);
static_assert(offsetof(Channel, slots) % 64 == 0);
static_assert(frameOffset(0) % kPage == 0 && kFrameStride % kPage == 0);

}  // namespace vantry::bridge
