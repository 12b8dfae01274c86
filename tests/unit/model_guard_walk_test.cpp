// The walk over an object's guards finds every guard that its members hold, each once, and
// nothing else: a guard it missed would leave a buffer's overrun unnoticed.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "core/PageTable.h"
#include "model/HostScratch.h"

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
    auto scratch = std::make_unique<HostScratch>();
    // Three texts, thirteen text buffers, seven lists.
    EXPECT_EQ(walkedGuards(*scratch).size(), 23u);
    // Each page: the detail slot, three tag tables, four cache lists, the update list.
    auto pages = std::make_unique<PageTable>();
    EXPECT_EQ(walkedGuards(*pages).size(), size_t(kPageCount) * 9);
}

}  // namespace
}  // namespace vantry::testing
