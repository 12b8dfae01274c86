#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "automation/AutomationError.h"
#include "automation/TextConversion.h"
#include "model/ValueCache.h"

namespace vantry {
namespace {

// The lookups as a scan of the lists: the first position counts, starts are the lengths
// summed in list order, the text buffer keeps its first 20000 characters.
int16_t scanFind(const std::array<int16_t, kTagEntries>& list, int16_t count, int16_t handle) {
    for (int16_t k = 0; k < count; ++k)
        if (list[static_cast<size_t>(k)] == handle) return k;
    return -1;
}

BStr scanValue(const ValueCache& c, int16_t k) {
    int64_t start = 0;
    for (int16_t i = 0; i < k; ++i) start += c.asciiLengths()[static_cast<size_t>(i)];
    if (start >= kAsciiBufSize) return {};
    int64_t n = std::min<int64_t>(c.asciiLengths()[static_cast<size_t>(k)], kAsciiBufSize - start);
    return fromCodePage(c.asciiText().data() + start, static_cast<size_t>(n));
}

void expectSameAsScan(const ValueCache& c) {
    for (int16_t h = -2; h <= kHandleSlots + 1; ++h) {
        ASSERT_EQ(c.FindAsciiSlot(h), scanFind(c.asciiList(), c.asciiCount(), h)) << h;
        ASSERT_EQ(c.FindRealSlot(h), scanFind(c.realList(), c.realCount(), h)) << h;
    }
    for (int16_t k = 0; k < c.asciiCount(); ++k) ASSERT_EQ(c.GetAsciiValue(k), scanValue(c, k)) << k;
}

// Fetches that write as a library does: `write` fills what the fetch hands over.
template <typename Write>
void fetchAscii(ValueCache& c, Write write) {
    c.fetchAscii([&](const AsciiFetchBuffers& list) {
        write(list);
        return int16_t(0);
    });
}
template <typename Write>
void fetchReal(ValueCache& c, Write write) {
    c.fetchReal([&](const RealFetchBuffers& list) {
        write(list);
        return int16_t(0);
    });
}

TEST(ValueCache, AnswersAsAScanOfTheLists) {
    auto cache = std::make_unique<ValueCache>();
    ValueCache& c = *cache;
    std::mt19937 random(7);
    auto fillText = [](const AsciiFetchBuffers& list) {
        for (int i = 0; i < 20; ++i) list.text[i] = static_cast<char>('a' + i);
        for (int i = 20; i < kAsciiBufSize; ++i) list.text[i] = static_cast<char>('A' + i % 26);
    };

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
        }
        EXPECT_EQ(c.asciiCount(), t.count);
        if (t.count == kTagEntries) {
            EXPECT_FALSE(c.appendAscii(1));  // full
        }
        fetchAscii(c, [&](const AsciiFetchBuffers& list) {
            fillText(list);
            for (int i = 0; i < list.count; ++i) list.lengths[i] = static_cast<int16_t>(length(random));
        });
        fetchReal(c, [](const RealFetchBuffers&) {});
        expectSameAsScan(c);

        // A library that fills fewer real values lowers the count: the answers follow it.
        fetchReal(c, [](const RealFetchBuffers& list) { *list.count = static_cast<int16_t>(*list.count / 3); });
        expectSameAsScan(c);
        // Appending after a fetch, and fetching again, keeps the answers.
        for (int i = 0; i < 10 && c.asciiCount() < kTagEntries; ++i) c.appendAscii(static_cast<int16_t>(handle(random)));
        fetchAscii(c, [&](const AsciiFetchBuffers& list) {
            fillText(list);
            for (int i = 0; i < list.count; ++i) list.lengths[i] = static_cast<int16_t>(length(random));
        });
        expectSameAsScan(c);
    }
}

// Texts are kept once read; a fetch, or a position given again, must bring the new value.
TEST(ValueCache, KeptTextsFollowNewValues) {
    auto cache = std::make_unique<ValueCache>();
    ValueCache& c = *cache;
    auto fetchText = [&](const char* text) {
        fetchAscii(c, [&](const AsciiFetchBuffers& list) {
            std::string bytes = text;
            std::copy(bytes.begin(), bytes.end(), list.text);
            list.lengths[0] = static_cast<int16_t>(bytes.size());
        });
    };
    auto fetchValue = [&](double value) {
        fetchReal(c, [&](const RealFetchBuffers& list) { list.values[0] = value; });
    };
    c.appendAscii(3);
    c.appendReal(4);
    for (const char* text : {"OPEN", "", "CLOSED", "RUNNING", "12345678901234567890"}) {
        fetchText(text);
        ASSERT_EQ(c.GetAsciiValue(0), ascii(text));
        ASSERT_EQ(c.GetAsciiValue(0), ascii(text));  // the kept text
    }
    for (double value : {1.5, -2.25, 123456.789, -4.94065645841247E-324, 1e300}) {
        fetchValue(value);
        ASSERT_EQ(c.getRealText(0), doubleToText(value));
        ASSERT_EQ(c.getRealText(0), doubleToText(value));
    }

    fetchText("ON");
    ASSERT_EQ(c.GetAsciiValue(0), u"ON");
    c.emptyBoth();  // the position given again: its kept text is not served for the new one
    c.appendAscii(9);
    c.appendReal(9);
    fetchValue(7);
    EXPECT_EQ(c.getRealText(0), u"7");
    fetchText("NO");
    EXPECT_EQ(c.GetAsciiValue(0), u"NO");
}

// Whatever a fetch does, the cache answers for the lists it left: a rewritten list, a
// failed fetch, a fetch that throws.
TEST(ValueCache, EveryFetchLeavesTheCacheIndexed) {
    auto cache = std::make_unique<ValueCache>();
    ValueCache& c = *cache;
    for (int16_t h : std::initializer_list<int16_t>{4, 5, 6}) c.appendReal(h);
    fetchReal(c, [](const RealFetchBuffers& list) {
        list.handles[0] = 6;     // as a misbehaving library might
        list.handles[1] = -300;  // a handle without an index slot
    });
    EXPECT_EQ(c.FindRealSlot(6), 0);
    EXPECT_EQ(c.FindRealSlot(4), -1);
    EXPECT_EQ(c.FindRealSlot(-300), 1);

    for (int16_t h : std::initializer_list<int16_t>{1, 2}) c.appendAscii(h);
    EXPECT_EQ(c.fetchAscii([](const AsciiFetchBuffers& list) {
        list.handles[0] = 2;
        return int16_t(7);
    }), 7);
    EXPECT_EQ(c.asciiCount(), 0);  // a failed fetch empties its list
    EXPECT_EQ(c.FindAsciiSlot(1), -1);

    for (int16_t h : std::initializer_list<int16_t>{1, 2}) c.appendAscii(h);
    EXPECT_THROW(c.fetchAscii([](const AsciiFetchBuffers& list) -> int16_t {
        list.handles[1] = 1;
        throw AutomationError::invalidArgument();
    }), AutomationError);
    EXPECT_EQ(c.asciiCount(), 0);
    expectSameAsScan(c);
}

}  // namespace
}  // namespace vantry
