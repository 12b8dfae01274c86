// MoveTags: the two lookups that share one message buffer and length, the move with the
// identifier pair, the result texts, names in their text form.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "displays_fixture.h"

namespace vantry {
namespace {

using testing::NamedInts;

using testing::HostCall;
using testing::writeText;

// An identifier known by its first byte, the rest zero. The scripted host's own lookups are
// expected to answer 1 for the first name and 2 for the second, which makes a swapped pair
// visible.
TagIdBlock idOf(uint8_t first) { return TagIdBlock{first, 0, 0, 0, 0, 0, 0, 0}; }

using MoveTagsTest = DisplaysTest;

// Follows a whole successful move: one lookup for each name, then one move call, all on the page's
// node. The addresses matter as much as the values, because the move receives a single pointer for
// both identifiers.
TEST_F(MoveTagsTest, LooksUpBothNamesThenMovesThePair) {
    EXPECT_EQ(db.MoveTags(Variant(u"FIC101.PV"), Variant(u"TANK2"), 3, 0), u"OK");
    ASSERT_EQ(host.entries(), (std::vector<std::string>{"hcnm2id", "hcnm2id", "hcdmove"}));

    const HostCall& from = host.calls[0];
    const HostCall& to = host.calls[1];
    const HostCall& move = host.calls[2];
    EXPECT_EQ(from.ins(), (NamedInts{{"nameLen", 9}, {"msgLen", 0}}));
    EXPECT_EQ(from.buffer("name"), "FIC101.PV");
    EXPECT_EQ(from.buffer("msg"), std::string(255, '\0'));
    EXPECT_EQ(to.ins(), (NamedInts{{"nameLen", 5}, {"msgLen", 0}}));
    EXPECT_EQ(to.buffer("name"), "TANK2");
    for (const HostCall* call : {&from, &to, &move}) EXPECT_EQ(call->node, kNode0);

    // The to identifier follows the from identifier, and the move gets the pair from its start.
    const auto* fromId = static_cast<const uint8_t*>(from.address("tagId"));
    EXPECT_EQ(to.address("tagId"), fromId + 8);
    EXPECT_EQ(move.address("tagIdPair"), fromId);
    // The detail argument is passed through as given, and the count of 1 stands for one pair, not
    // for the two identifiers in it.
    EXPECT_EQ(move.ins(), (NamedInts{{"detail", 3}, {"count", 1}}));
    EXPECT_EQ(move.ids, (std::vector<TagIdBlock>{idOf(1), idOf(2)}));
}

TEST_F(MoveTagsTest, BothLookupsShareOneMessageBufferAndLength) {
    // The first lookup resolves but leaves text and a length of 0 or below behind; the
    // second gets both as they were left.
    for (int16_t leftLen : {int16_t(0), int16_t(-2)}) {
        SCOPED_TRACE(leftLen);
        host.clearCalls();
        host.on.hcnm2id = [&](char*, int16_t*, char* msg, int16_t* msgLen, void* tagId, int32_t) {
            // The current call is already counted when the handler runs, so 1 means the first
            // lookup.
            if (host.count("hcnm2id") == 1) {
                writeText(msg, 255, nullptr, "stale text");
                *msgLen = leftLen;
            }
            // Fills exactly the 8 bytes of one identifier; the second lookup gets an address 8
            // bytes further on.
            std::memset(tagId, 0x5A, 8);
            return int16_t(0);
        };
        // A message length of 0 or below is no error, so the leftover text does not stop the move.
        EXPECT_EQ(db.MoveTags(Variant(u"A"), Variant(u"B"), 0, 0), u"OK");
        ASSERT_EQ(host.count("hcnm2id"), 2u);
        const HostCall& from = host.calls[0];
        const HostCall& to = host.calls[1];
        EXPECT_EQ(to.address("msg"), from.address("msg"));
        // The inputs are recorded as they were on entry, so the second lookup shows the length the
        // first one left, 0 or -2, and not a fresh 0.
        EXPECT_EQ(to.ins(), (NamedInts{{"nameLen", 1}, {"msgLen", leftLen}}));
        // The 10 characters of the leftover text and 245 null characters make up the 255 of the
        // buffer.
        EXPECT_EQ(to.buffer("msg"), "stale text" + std::string(245, '\0'));
    }
}

// After each lookup the status is tested first, then a message length above 0. The first failure
// ends the work, which the expected number of calls shows: 1 when the from name fails, 2 when the
// to name fails, 3 when the move was tried.
TEST_F(MoveTagsTest, ResultTexts) {
    struct Lookup {
        int16_t status;
        const char* msg;
        int16_t msgLen;
    };
    const Lookup resolved{0, "", 0};
    struct Case {
        const char* name;
        Lookup from;
        Lookup to;
        int16_t moveStatus;
        BStr expected;
        size_t calls;
    } cases[] = {
        {"moved", resolved, resolved, 0, u"OK", 3},
        {"from status", {3, "", 0}, resolved, 0, u"%MoveTags SysErr = 3", 1},
        {"negative from status", {-7, "ignored", 7}, resolved, 0, u"%MoveTags SysErr = -7", 1},
        {"from unknown", {0, "No such tag", 11}, resolved, 0,
         u"%From Tag Err - No such tag", 1},
        {"from message above the buffer", {0, "M", 300}, resolved, 0,
         u"%From Tag Err - M" + BStr(254, u'\0'), 1},
        {"to status", resolved, {9, "", 0}, 0, u"%MoveTags SysErr = 9", 2},
        {"to unknown", resolved, {0, "Unknown", 7}, 0, u"%To Tag Err - Unknown", 2},
        {"move status", resolved, resolved, 4, u"%MoveTags SysErr = 4", 3},
        {"negative move status", resolved, resolved, -1, u"%MoveTags SysErr = -1", 3},
    };
    // A status of -7 wins over the message that comes with it. A message length of 300 is cut to
    // the 255 of the buffer, so "M" is followed by 254 null characters.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.clearCalls();
        host.on.hcnm2id = [&](char*, int16_t*, char* msg, int16_t* msgLen, void*, int32_t) {
            // The same handler serves both lookups and picks the answer by how many have been made
            // since the calls were cleared.
            const Lookup& l = host.count("hcnm2id") == 1 ? c.from : c.to;
            writeText(msg, 255, nullptr, l.msg);
            *msgLen = l.msgLen;
            return l.status;
        };
        host.on.hcdmove = [&](int16_t*, int16_t*, void*, int32_t) { return c.moveStatus; };
        EXPECT_EQ(db.MoveTags(Variant(u"FROM"), Variant(u"TO"), 1, 0), c.expected);
        EXPECT_EQ(host.calls.size(), c.calls);
    }
}

// Numbers are turned into text before the lookup: 42 goes out as "42" with length 2. An Empty name
// becomes a text of length 0 and is still looked up, so it is for the host to accept or reject it.
TEST_F(MoveTagsTest, NamesGoInTheirTextForm) {
    struct Case {
        Variant name;
        std::string text;
    } cases[] = {
        {Variant(int16_t(42)), "42"},
        {Variant(int32_t(-70000)), "-70000"},
        {Variant(), ""},  // Empty
        {Variant(u""), ""},
        {Variant(u"loop.sp"), "loop.sp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        host.clearCalls();
        EXPECT_EQ(db.MoveTags(c.name, c.name, 0, 1), u"OK");
        ASSERT_EQ(host.count("hcnm2id"), 2u);
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(host.calls[i].in("nameLen"), static_cast<int32_t>(c.text.size()));
            EXPECT_EQ(host.calls[i].buffer("name"), c.text);
            EXPECT_EQ(host.calls[i].node, kNode1);  // a page with no tags at all
        }
    }
}

// Each name is converted just before its own lookup. A null from name raises with no host call
// made, while a null to name raises after the from name has been looked up.
TEST_F(MoveTagsTest, ANullNameRaisesAtItsTurn) {
    try {
        db.MoveTags(Variant::null(), Variant(u"TO"), 0, 0);
        ADD_FAILURE() << "a null FromTagName has no text";
    } catch (const AutomationError& e) {
        EXPECT_EQ(e.code(), hresult::TypeMismatch);
    }
    EXPECT_TRUE(host.calls.empty());

    try {
        db.MoveTags(Variant(u"FROM"), Variant::null(), 0, 0);
        ADD_FAILURE() << "a null ToTagName has no text";
    } catch (const AutomationError& e) {
        EXPECT_EQ(e.code(), hresult::TypeMismatch);
    }
    // The log was not cleared in between, so the single entry is the from lookup of the second
    // attempt.
    EXPECT_EQ(host.entries(), std::vector<std::string>{"hcnm2id"});

    // The errors raised above must not keep the object from completing a later move.
    EXPECT_EQ(db.MoveTags(Variant(u"FROM"), Variant(u"TO"), 0, 0), u"OK");
}

// Null names are passed as well, since the page check has to come before their conversion, which
// would raise a type mismatch.
TEST_F(MoveTagsTest, PageIndexOutsideTheTableIsRefusedWithoutAHostCall) {
    for (int16_t PageNdx : {int16_t(-1), int16_t(6), int16_t(-32768), int16_t(32767)}) {
        SCOPED_TRACE(PageNdx);
        EXPECT_EQ(db.MoveTags(Variant(u"A"), Variant(u"B"), 0, PageNdx), u"%Invalid PageNdx");
        // Refused before the names are looked at: even a null name raises nothing here.
        EXPECT_EQ(db.MoveTags(Variant::null(), Variant::null(), 0, PageNdx), u"%Invalid PageNdx");
    }
    EXPECT_TRUE(host.calls.empty());
}

// GetChoice and EntryPrompt refuse a page beyond the count, but MoveTags tests the index against
// the table alone. Here the scripted host answers with success, so the result is "OK" even without
// a connection.
TEST_F(MoveTagsTest, APageInsideTheTableIsNotChecked) {
    // Page 4 lies beyond PageCnt and has no connection: the calls go out with node 0 and the
    // host's statuses decide.
    EXPECT_EQ(db.MoveTags(Variant(u"A"), Variant(u"B"), 0, 4), u"OK");
    ASSERT_EQ(host.calls.size(), 3u);
    for (const auto& call : host.calls) EXPECT_EQ(call.node, 0);
}

}  // namespace
}  // namespace vantry
