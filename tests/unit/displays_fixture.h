// A DBInterface over the scripted host with two open pages, for the display member tests.
// Page 0 (node 1) has three created handles, page 1 (node 2) none. After every test the
// fixture checks that the members left the page table, the value cache and LastMsg alone.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/DBInterface.h"
#include "core/PageTable.h"
#include "support/TestPlatform.h"

namespace vantry {

class DisplaysTest : public ::testing::Test {
protected:
    static constexpr int32_t kNode0 = 1;
    static constexpr int32_t kNode1 = 2;

    testing::TestPlatform platform;
    testing::ScriptedHost& host = *platform.host;
    DBInterface db{platform.platform()};

    void SetUp() override {
        ASSERT_EQ(db.NewPage(), 0);
        PageTable& table = DBInterfaceProbe::mutablePages(db);
        testing::holdCreatedTags(table[0], 3);
        ASSERT_EQ(db.NewPage(), 1);
        ASSERT_EQ(table.count(), 2);
        ASSERT_EQ(table[0].link.node(), kNode0);
        ASSERT_EQ(table[1].link.node(), kNode1);

        // Something in the cache and the update queue for a member to disturb.
        ValueCache& cache = table[0].cache;
        cache.appendAscii(1);
        cache.fetchAscii([](const AsciiFetchBuffers& list) {
            list.lengths[0] = 2;
            list.text[0] = 'A';
            list.text[1] = '1';
            return int16_t(0);
        });
        cache.appendReal(2);
        cache.fetchReal([](const RealFetchBuffers& list) {
            list.values[0] = 2.5;
            return int16_t(0);
        });
        testing::queueUpdates(table[0], {3});

        // A connection attempt that the host refuses leaves a LastMsg that no display member
        // could produce; page 2 stays outside the count. Page 1 is held meanwhile so that
        // NewPage does not hand it out again.
        testing::holdCreatedTags(table[1], 1);
        auto healthy = host.on.hciintr;
        host.on.hciintr = [](char*, int32_t, int32_t*, char* msg, int16_t* msgLen, int32_t) {
            testing::writeText(msg, 140, msgLen, "link refused");
            return int16_t(5);
        };
        ASSERT_EQ(db.NewPage(), -5);
        host.on.hciintr = healthy;
        table[1].tags.forget();
        ASSERT_EQ(table.count(), 2);
        lastMsgBefore = db.GetLastErrMsg();
        ASSERT_EQ(lastMsgBefore, u"DoDBConnect - link refused");
        before = std::make_unique<PageTable>(table);  // on the heap: the table is large
        host.clearCalls();
    }

    void TearDown() override {
        EXPECT_EQ(db.GetLastErrMsg(), lastMsgBefore);
        EXPECT_TRUE(samePages(*before, DBInterfaceProbe::pages(db)));
    }

    static int32_t nodeOf(int16_t PageNdx) { return PageNdx == 0 ? kNode0 : kNode1; }

    static bool samePages(const PageTable& a, const PageTable& b) {
        return a == b;
    }

    BStr lastMsgBefore;
    std::unique_ptr<PageTable> before;
};

// Handle and page arguments of the members that check both, against the fixture's pages.
enum class Refusal { None, PageNdx, Handle };

struct ArgumentCase {
    int16_t Handle;
    int16_t PageNdx;
    Refusal expected;
};

inline const ArgumentCase kArgumentCases[] = {
    {0, 0, Refusal::None},       {3, 0, Refusal::None},          // up to CreatedCnt
    {0, 1, Refusal::None},                                        // handle 0 with CreatedCnt 0
    {1, 1, Refusal::Handle},     {4, 0, Refusal::Handle},
    {-1, 0, Refusal::Handle},    {-32768, 1, Refusal::Handle},
    {0, 2, Refusal::PageNdx},                                     // PageNdx equal to PageCnt
    {99, 2, Refusal::PageNdx},   {-1, -1, Refusal::PageNdx},     // the page test comes first
    {0, 5, Refusal::PageNdx},    {0, 6, Refusal::PageNdx},
    {0, 32767, Refusal::PageNdx}, {0, -32768, Refusal::PageNdx},
};

inline std::string describe(const ArgumentCase& c) {
    return "Handle " + std::to_string(c.Handle) + ", PageNdx " + std::to_string(c.PageNdx);
}

// Expects `call` to raise the automation error for a negative library length.
template <typename Call>
void expectInvalidArgument(Call call) {
    try {
        call();
        ADD_FAILURE() << "expected the invalid-argument automation error";
    } catch (const AutomationError& e) {
        EXPECT_EQ(e.code(), hresult::InvalidArg);
    }
}

}  // namespace vantry
