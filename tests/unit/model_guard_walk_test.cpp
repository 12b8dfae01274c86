// The walk over an object's guards finds every guard that its members hold, each once, and
// nothing else: a guard it missed would leave a buffer's overrun unnoticed. Each buffer is
// checked by an overrun: a write just past its end must break exactly one walked guard, its
// own, and every walked guard must be some buffer's.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/PageTable.h"
#include "model/CallBuffers.h"

namespace vantry::testing {
namespace {

template <typename T>
std::set<const void*> walkedGuards(T& object) {
    std::set<const void*> seen;
    size_t visits = 0;
    object.forEachGuard([&](BufferGuard& guard) {
        ++visits;
        seen.insert(&guard);
        const auto* at = reinterpret_cast<const unsigned char*>(&guard);
        const auto* begin = reinterpret_cast<const unsigned char*>(&object);
        EXPECT_TRUE(at >= begin && at + sizeof(BufferGuard) <= begin + sizeof(T));
    });
    EXPECT_EQ(visits, seen.size());  // none twice
    return seen;
}

TEST(GuardWalk, FindsEveryGuardOfTheCallBuffersAndThePages) {
    auto scratch = std::make_unique<CallBuffers>();
    // Three texts, thirteen text buffers, seven lists.
    EXPECT_EQ(walkedGuards(*scratch).size(), 23u);
    // Each page: the detail slot, three tag tables, four cache lists, the update list.
    auto pages = std::make_unique<PageTable>();
    EXPECT_EQ(walkedGuards(*pages).size(), size_t(kPageCount) * 9);
}

// Where a buffer of `T` ends: the first byte that a write past it reaches.
template <typename T>
struct Buffer {
    const char* name;
    std::function<void*(T&)> end;
};

template <size_t N>
void* endOf(HostBuffer<N>& b) {
    return b.data() + N + 1;  // past its NUL
}
void* endOf(HostText& t) { return t.data() + t.length() + 1; }
template <typename T, size_t N>
void* endOf(GuardedArray<T, N>& a) {
    return a.items.data() + N;
}
template <typename T, size_t N>
void* endOf(const std::array<T, N>& a) {
    return const_cast<T*>(a.data() + N);
}

// Writes `kGuardSize` bytes past each buffer in turn, with every walked guard set to a known
// value first: the walk must then find exactly one guard changed, and each guard must be the
// one of exactly one buffer.
template <typename T>
void expectEachOverrunBreaksItsOwnGuard(T& object, const std::vector<Buffer<T>>& buffers) {
    const GuardValue pattern{0x5A, 0xA5, 0x5A, 0xA5, 0x5A, 0xA5, 0x5A, 0xA5};
    std::map<const void*, int> brokenBy;
    for (const Buffer<T>& buffer : buffers) {
        SCOPED_TRACE(buffer.name);
        object.forEachGuard([&](BufferGuard& g) { g.value = pattern; });
        std::memset(buffer.end(object), 0x33, kGuardSize);
        std::vector<const void*> broken;
        object.forEachGuard([&](BufferGuard& g) {
            if (g.value != pattern) broken.push_back(&g);
        });
        ASSERT_EQ(broken.size(), 1u) << "an overrun of this buffer breaks one walked guard";
        ++brokenBy[broken[0]];
    }
    for (const void* guard : walkedGuards(object))
        EXPECT_EQ(brokenBy[guard], 1) << "a walked guard that is no one buffer's own";
}

TEST(GuardWalk, AnOverrunOfEachCallBufferBreaksItsOwnWalkedGuard) {
    auto scratch = std::make_unique<CallBuffers>();
    scratch->connectText().put(u"plant=demo");
    scratch->domainText().put(u"PLANT");
    scratch->userText().put(u"operator");
    using S = CallBuffers;
    const std::vector<Buffer<S>> buffers = {
        {"connectText", [](S& s) { return endOf(s.connectText()); }},
        {"domainText", [](S& s) { return endOf(s.domainText()); }},
        {"userText", [](S& s) { return endOf(s.userText()); }},
        {"connectMsg", [](S& s) { return endOf(s.freshConnectMsg()); }},
        {"comMsg", [](S& s) { return endOf(s.freshComMsg()); }},
        {"nameMsg", [](S& s) { return endOf(s.freshNameMsg()); }},
        {"createMsg", [](S& s) { return endOf(s.freshCreateMsg()); }},
        {"values", [](S& s) { return endOf(s.freshValues()); }},
        {"putErr", [](S& s) { return endOf(s.freshPutErr()); }},
        {"putReply", [](S& s) { return endOf(s.freshPutReply()); }},
        {"choice", [](S& s) { return endOf(s.freshChoice()); }},
        {"choiceErr", [](S& s) { return endOf(s.freshChoiceErr()); }},
        {"prompt", [](S& s) { return endOf(s.freshPrompt()); }},
        {"detailErr", [](S& s) { return endOf(s.freshDetailErr()); }},
        {"detailReply", [](S& s) { return endOf(s.freshDetailReply()); }},
        {"detailThird", [](S& s) { return endOf(s.freshDetailThird()); }},
        {"statuses", [](S& s) { return endOf(s.freshStatuses()); }},
        {"updateScratch", [](S& s) { return endOf(s.freshUpdateScratch()); }},
        {"idPair", [](S& s) { return endOf(s.freshIdPair()); }},
        {"singleHandle", [](S& s) { return endOf(s.freshSingleHandle()); }},
        {"singleStatus", [](S& s) { return endOf(s.freshSingleStatus()); }},
        {"singleLength", [](S& s) { return endOf(s.freshSingleLength()); }},
        {"singleValue", [](S& s) { return endOf(s.freshSingleValue()); }},
    };
    expectEachOverrunBreaksItsOwnGuard(*scratch, buffers);
}

TEST(GuardWalk, AnOverrunOfEachPageTableBreaksItsOwnWalkedGuard) {
    auto page = std::make_unique<Page>();
    const std::vector<Buffer<Page>> buffers = {
        {"detail", [](Page& p) { return p.link.detailSlot() + 1; }},
        {"tag ids", [](Page& p) { return endOf(p.tags.ids()); }},
        {"tag uses", [](Page& p) { return endOf(p.tags.uses()); }},
        {"tag extras", [](Page& p) { return endOf(p.tags.extras()); }},
        {"ascii list", [](Page& p) { return endOf(p.cache.asciiList()); }},
        {"ascii lengths", [](Page& p) { return endOf(p.cache.asciiLengths()); }},
        {"real list", [](Page& p) { return endOf(p.cache.realList()); }},
        {"real values", [](Page& p) { return endOf(p.cache.realValues()); }},
        {"updates", [](Page& p) { return endOf(p.updates.entries()); }},
    };
    expectEachOverrunBreaksItsOwnGuard(*page, buffers);
}

}  // namespace
}  // namespace vantry::testing
