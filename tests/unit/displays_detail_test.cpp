// SetDetail and doSetDetail: argument checks, the three buffers, the result texts; the host
// key members.
#include <gtest/gtest.h>

#include <string>

#include "displays_fixture.h"

namespace vantry {
namespace {

using testing::NamedInts;

using testing::writeText;

using SetDetailTest = DisplaysTest;

// The page text must win when both arguments are bad, as with handle 99 on page 2. Neither refusal
// text has the leading % that the texts for host errors carry.
TEST_F(SetDetailTest, ChecksThePageBeforeTheHandleWithoutPercent) {
    for (const auto& c : kArgumentCases) {
        SCOPED_TRACE(describe(c));
        // Each case counts host calls from zero, so a call made for an accepted pair cannot spoil
        // the check on a refused one.
        host.clearCalls();
        BStr result = db.SetDetail(c.Handle, c.PageNdx);
        switch (c.expected) {
            case Refusal::PageNdx: EXPECT_EQ(result, u"SetDetail - Invalid input PageNdx"); break;
            case Refusal::Handle: EXPECT_EQ(result, u"SetDetail - Invalid input Handle"); break;
            case Refusal::None:
                ASSERT_EQ(host.entries(), std::vector<std::string>{"hcxdodo"});
                EXPECT_EQ(host.last("hcxdodo").node, nodeOf(c.PageNdx));
                EXPECT_EQ(host.last("hcxdodo").in("handle"), c.Handle);
                // This continues the for loop, not the switch, and so skips the no-call check
                // below, which holds only for the two refusals.
                continue;
        }
        EXPECT_TRUE(host.calls.empty());
    }
}

// SetDetail sends sub-handle 0, while doSetDetail sends its second argument. The -7 must arrive
// unchanged, so no range check is applied to it.
TEST_F(SetDetailTest, HandsTheLibraryThreeEmptyBuffersAndTheSubHandle) {
    db.SetDetail(2, 0);
    db.doSetDetail(3, -7, 0);
    ASSERT_EQ(host.count("hcxdodo"), 2u);
    // handle, sub-handle, error-text length, reply length, third text length
    EXPECT_EQ(host.calls[0].ins(),
              (NamedInts{{"handle", 2}, {"subHandle", 0}, {"errLen", 0},
                         {"replyLen", 0}, {"thirdLen", 0}}));
    EXPECT_EQ(host.calls[1].ins(),
              (NamedInts{{"handle", 3}, {"subHandle", -7}, {"errLen", 0},
                         {"replyLen", 0}, {"thirdLen", 0}}));
    for (const auto& call : host.calls) {
        ASSERT_EQ(call.buffers.size(), 3u);
        // Comparing with a 255-character string of nulls checks size and content at once. The
        // second call must get cleared buffers just like the first.
        for (const auto& buffer : call.buffers) EXPECT_EQ(buffer, std::string(255, '\0'));
    }
}

// The cases fix the order of the tests: a nonzero status wins, then an error length above 0, then
// the reply. Status 3 with both lengths at -1 therefore gives the status text and raises nothing.
// A length of 300 is cut to the 255 bytes of the buffer, so "E" comes back as %, E and 254 nulls.
TEST_F(SetDetailTest, ResultTexts) {
    struct Case {
        const char* name;
        int16_t status;
        const char* err;
        int16_t errLen;
        const char* reply;
        int16_t replyLen;
        BStr expected;
    } cases[] = {
        {"reply", 0, "", 0, "Detail shown", 12, u"Detail shown"},
        {"both lengths 0", 0, "", 0, "", 0, u""},
        {"status", 12, "", 0, "x", 1, u"%XDODO Sys Err 12"},
        {"negative status", -4, "", 0, "x", 1, u"%XDODO Sys Err -4"},
        {"status with bad lengths", 3, "", -1, "", -1, u"%XDODO Sys Err 3"},
        {"error text", 0, "No detail", 9, "x", 1, u"%No detail"},
        {"error text with a bad reply length", 0, "No", 2, "", -1, u"%No"},
        {"reply length above the buffer", 0, "", 0, "R", 300, u"R" + BStr(254, u'\0')},
        {"error length above the buffer", 0, "E", 300, "", 0, u"%E" + BStr(254, u'\0')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The handler holds c by reference, so it is set anew on each turn before SetDetail runs.
        host.on.hcxdodo = [&](int16_t*, int16_t*, char* err, int16_t* errLen, char* reply,
                             int16_t* replyLen, char*, int32_t*, int32_t) {
            // The null length pointer leaves the length to the case, which lets it disagree with
            // the text, as with "E" and 300.
            writeText(err, 255, nullptr, c.err);
            *errLen = c.errLen;
            writeText(reply, 255, nullptr, c.reply);
            *replyLen = c.replyLen;
            return c.status;
        };
        EXPECT_EQ(db.SetDetail(1, 0), c.expected);
    }
}

// The host fills both the reply and the third buffer, and only the reply may reach the result.
TEST_F(SetDetailTest, TheThirdBufferNeverShows) {
    host.on.hcxdodo = [](int16_t*, int16_t*, char*, int16_t*, char* reply, int16_t* replyLen,
                        char* third, int32_t* thirdLen, int32_t) {
        // Here writeText sets the length itself, to 4 for "Done". The error length stays at the 0
        // it came in with, so the reply is what gets returned.
        writeText(reply, 255, replyLen, "Done");
        writeText(third, 255, nullptr, "THIRD TEXT");
        *thirdLen = -5;  // nothing reads it, so even a bad length is harmless
        return int16_t(0);
    };
    EXPECT_EQ(db.SetDetail(1, 0), u"Done");
}

// With status 0 a negative length is an error, not an empty text. Each case spoils one length and
// leaves the other at 0, since an error text would be returned before the reply length matters.
TEST_F(SetDetailTest, NegativeLengthsOnSuccessRaiseAndTheObjectStaysUsable) {
    struct Case {
        const char* name;
        int16_t errLen;
        int16_t replyLen;
    } cases[] = {{"error-text length", -1, 0}, {"reply length", 0, -2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.on.hcxdodo = [&](int16_t*, int16_t*, char*, int16_t* errLen, char*,
                             int16_t* replyLen, char*, int32_t*, int32_t) {
            *errLen = c.errLen;
            *replyLen = c.replyLen;
            return int16_t(0);
        };
        expectInvalidArgument([&] { db.SetDetail(1, 0); });
    }
    // A good reply on the same object shows that the raised error left nothing behind that blocks
    // the next call.
    host.on.hcxdodo = [](int16_t*, int16_t*, char*, int16_t*, char* reply, int16_t* replyLen,
                        char*, int32_t*, int32_t) {
        writeText(reply, 255, replyLen, "OK");
        return int16_t(0);
    };
    EXPECT_EQ(db.SetDetail(1, 0), u"OK");
}

// Built without the fixture, so that no page exists and both members have to answer without one.
TEST(HostKeys, AnswerWithoutTheHost) {
    testing::TestPlatform platform;
    DBInterface db(platform.platform());  // no pages at all
    const int16_t values[][9] = {
        {0, 0, 0, 0, 0, 0, 0, 0, 0},
        {1, 2, 3, 4, 5, 6, 7, 8, 0},
        {-1, -32768, 32767, -5, 9, 0, -300, 300, 6},
    };
    // doHostKey runs after each initHostKey, so any value kept from the arguments would show up in
    // its text.
    for (const auto& v : values) {
        EXPECT_EQ(db.initHostKey(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]), 0);
        EXPECT_EQ(db.doHostKey(), u"");
    }
    EXPECT_TRUE(platform.host->calls.empty());
    EXPECT_EQ(DBInterfaceProbe::pages(db).count(), 0);
    EXPECT_EQ(db.GetLastErrMsg(), u"");
}

using HostKeyTest = DisplaysTest;

// The fixture's teardown compares the page table and the last message with their earlier state,
// which covers what is not checked here.
TEST_F(HostKeyTest, LeaveOpenPagesAlone) {
    EXPECT_EQ(db.initHostKey(1, 1, 0, 0, 0, 0, 10, 20, 0), 0);
    EXPECT_EQ(db.doHostKey(), u"");
    EXPECT_TRUE(host.calls.empty());
}

}  // namespace
}  // namespace vantry
