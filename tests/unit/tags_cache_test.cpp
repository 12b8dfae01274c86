#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "automation/TextConversion.h"
#include "tags/ValueCache.h"

namespace vantry {
namespace {

// The lookups as a scan of the lists: the first position counts, starts are the lengths
// summed in list order, AsciiBuf keeps its first 20000 characters.
int16_t scanFind(const std::array<int16_t, kTagEntries>& list, int16_t count, int16_t handle) {
    for (int16_t k = 0; k < count; ++k)
        if (list[k] == handle) return k;
    return -1;
}

BStr scanValue(const ValueCache& c, int16_t k) {
    int64_t start = 0;
    for (int16_t i = 0; i < k; ++i) start += c.AsciiLen[i];
    if (start >= kAsciiBufSize) return {};
    int64_t n = std::min<int64_t>(c.AsciiLen[k], kAsciiBufSize - start);
    return fromCodePage(c.AsciiBuf.data() + start, static_cast<size_t>(n));
}

void expectSameAsScan(const ValueCache& c) {
    for (int16_t h = -2; h <= kHandleSlots + 1; ++h) {
        ASSERT_EQ(c.FindAsciiSlot(h), scanFind(c.AsciiList, c.AsciiCnt, h)) << h;
        ASSERT_EQ(c.FindRealSlot(h), scanFind(c.RealList, c.RealCnt, h)) << h;
    }
    for (int16_t k = 0; k < c.AsciiCnt; ++k) ASSERT_EQ(c.GetAsciiValue(k), scanValue(c, k)) << k;
}

TEST(ValueCache, AnswersAsAScanOfTheLists) {
    auto cache = std::make_unique<ValueCache>();
    ValueCache& c = *cache;
    std::mt19937 random(7);
    for (char i = 0; i < 20; ++i) c.AsciiBuf[static_cast<size_t>(i)] = static_cast<char>('a' + i);
    for (size_t i = 20; i < c.AsciiBuf.size(); ++i) c.AsciiBuf[i] = static_cast<char>('A' + i % 26);

    struct Case {
        int count;
        int maxHandle;  // small ranges give many repeated handles
        int maxLength;
    };
    for (Case t : {Case{0, 1, 1}, Case{1, 1, 5}, Case{50, 10, 40}, Case{1201, 1201, 20},
                   Case{1201, 300, 60}, Case{1201, 1201, 32767}, Case{600, 5, 0}}) {
        SCOPED_TRACE(t.count * 100000 + t.maxHandle);
        c.emptyBoth();
        std::uniform_int_distribution<int> handle(0, t.maxHandle), length(0, t.maxLength);
        for (int i = 0; i < t.count; ++i) {
            ASSERT_TRUE(c.appendAscii(static_cast<int16_t>(handle(random))));
            ASSERT_TRUE(c.appendReal(static_cast<int16_t>(handle(random))));
            c.AsciiLen[static_cast<size_t>(i)] = static_cast<int16_t>(length(random));
        }
        EXPECT_EQ(c.AsciiCnt, t.count);
        if (t.count == kTagEntries) {
            EXPECT_FALSE(c.appendAscii(1));  // full
        }
        c.indexAscii();
        c.indexReal();
        expectSameAsScan(c);

        // Lowering a count directly, and appending after it, keeps the answers.
        c.AsciiCnt = static_cast<int16_t>(c.AsciiCnt / 2);
        c.RealCnt = static_cast<int16_t>(c.RealCnt / 3);
        expectSameAsScan(c);
        for (int i = 0; i < 10 && c.AsciiCnt < kTagEntries; ++i) c.appendAscii(static_cast<int16_t>(handle(random)));
        c.indexAscii();
        expectSameAsScan(c);
    }
}

// Texts are kept once read; a fetch, or a position given again, must bring the new value.
TEST(ValueCache, KeptTextsFollowNewValues) {
    auto cache = std::make_unique<ValueCache>();
    ValueCache& c = *cache;
    auto fetchAscii = [&](const char* text) {
        std::string bytes = text;
        std::copy(bytes.begin(), bytes.end(), c.AsciiBuf.begin());
        c.AsciiLen[0] = static_cast<int16_t>(bytes.size());
        c.indexAscii();
    };
    c.appendAscii(3);
    c.appendReal(4);
    for (const char* text : {"OPEN", "", "CLOSED", "RUNNING", "12345678901234567890"}) {
        fetchAscii(text);
        ASSERT_EQ(c.GetAsciiValue(0), ascii(text));
        ASSERT_EQ(c.GetAsciiValue(0), ascii(text));  // the kept text
    }
    for (double value : {1.5, -2.25, 123456.789, -4.94065645841247E-324, 1e300}) {
        c.RealVal[0] = value;
        c.indexReal();
        ASSERT_EQ(c.GetRealText(0), doubleToText(value));
        ASSERT_EQ(c.GetRealText(0), doubleToText(value));
    }

    fetchAscii("ON");
    ASSERT_EQ(c.GetAsciiValue(0), u"ON");
    c.emptyBoth();  // the position given again, the value then read without a new index
    c.appendAscii(9);
    c.appendReal(9);
    c.RealVal[0] = 7;
    EXPECT_EQ(c.GetRealText(0), u"7");
    c.AsciiBuf[0] = 'N';
    c.AsciiBuf[1] = 'O';
    EXPECT_EQ(c.GetAsciiValue(0), u"NO");
}

TEST(ValueCache, ListRewrittenByTheLibraryIsReindexed) {
    auto cache = std::make_unique<ValueCache>();
    ValueCache& c = *cache;
    for (int16_t h : {4, 5, 6}) c.appendReal(h);
    c.RealList[0] = 6;      // as a misbehaving library might
    c.RealList[1] = -300;   // a handle without an index slot
    c.indexReal();
    EXPECT_EQ(c.FindRealSlot(6), 0);
    EXPECT_EQ(c.FindRealSlot(4), -1);
    EXPECT_EQ(c.FindRealSlot(-300), 1);
}

}  // namespace
}  // namespace vantry
