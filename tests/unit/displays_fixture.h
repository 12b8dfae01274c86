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
        table[0].TagCnt = 3;
        table[0].CreatedCnt = 3;
        ASSERT_EQ(db.NewPage(), 1);
        ASSERT_EQ(table.PageCnt, 2);
        ASSERT_EQ(table[0].NodeNdx, kNode0);
        ASSERT_EQ(table[1].NodeNdx, kNode1);

        // Something in the cache and the update queue for a member to disturb.
        ValueCache& cache = table[0].cache;
        cache.AsciiCnt = 1;
        cache.AsciiList[0] = 1;
        cache.AsciiLen[0] = 2;
        cache.AsciiBuf[0] = 'A';
        cache.AsciiBuf[1] = '1';
        cache.RealCnt = 1;
        cache.RealList[0] = 2;
        cache.RealVal[0] = 2.5;
        table[0].updates.UpdCnt = 1;
        table[0].updates.UpdList[0] = 3;

        // A connection attempt that the host refuses leaves a LastMsg that no display member
        // could produce; page 2 stays outside the count. Page 1 is held meanwhile so that
        // NewPage does not hand it out again.
        table[1].CreatedCnt = 1;
        auto healthy = host.onHciintr;
        host.onHciintr = [](char*, int32_t, int32_t*, char* msg, int16_t* msgLen, int32_t) {
            testing::writeText(msg, 140, msgLen, "link refused");
            return int16_t(5);
        };
        ASSERT_EQ(db.NewPage(), -5);
        host.onHciintr = healthy;
        table[1].CreatedCnt = 0;
        ASSERT_EQ(table.PageCnt, 2);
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
        if (a.PageCnt != b.PageCnt) return false;
        for (int p = 0; p < kPageCount; ++p) {
            const Page& x = a[p];
            const Page& y = b[p];
            bool same = x.NodeNdx == y.NodeNdx && x.PageOpen == y.PageOpen &&
                        x.IdleTicks == y.IdleTicks && x.PageDetail == y.PageDetail &&
                        x.TagCnt == y.TagCnt && x.CreatedCnt == y.CreatedCnt &&
                        x.tags.TagNames == y.tags.TagNames && x.tags.TagNameWide == y.tags.TagNameWide &&
                        x.tags.TagId == y.tags.TagId &&
                        x.tags.TagUse == y.tags.TagUse && x.tags.TagExtra == y.tags.TagExtra &&
                        x.cache.AsciiCnt == y.cache.AsciiCnt &&
                        x.cache.AsciiList == y.cache.AsciiList &&
                        x.cache.AsciiLen == y.cache.AsciiLen &&
                        x.cache.AsciiBuf == y.cache.AsciiBuf &&
                        x.cache.RealCnt == y.cache.RealCnt &&
                        x.cache.RealList == y.cache.RealList &&
                        x.cache.RealVal == y.cache.RealVal &&
                        x.updates.UpdCnt == y.updates.UpdCnt &&
                        x.updates.UpdPos == y.updates.UpdPos &&
                        x.updates.UpdList == y.updates.UpdList;
            if (!same) return false;
        }
        return true;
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
