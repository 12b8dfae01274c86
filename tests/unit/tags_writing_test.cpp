/*
 * Checks how PutTag and doPutTag turn a value into one hcputas call and its answer into a text.
 * The page and handle are checked first; then the library fills an error buffer and a reply
 * buffer, and the status, the error text and the reply are considered in that order. Failure texts
 * begin with a percent sign, which is how a caller tells them from a reply. Most tests replace the
 * hcputas hook to shape the answer.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "tags_fixture.h"

namespace vantry {
namespace {

using TagWriting = TagPageTest;
using testing::NamedInts;

// The lengths count characters without a terminator, so "12.5" is passed as 4 and an empty value
// as 0. Both answer buffers go in as 120 zero bytes with length 0. PutTag is the same call with
// sub-handle 0.
TEST_F(TagWriting, PassesTheValueAndReturnsTheReply) {
    createTags({1, 2});
    EXPECT_EQ(db->doPutTag(u"12.5", 2, 7, page), u"OK");
    const auto& call = host().last("hcputas");
    EXPECT_EQ(call.node, kNode);
    EXPECT_EQ(call.ins(),
              (NamedInts{{"handle", 2}, {"subHandle", 7}, {"valueLen", 4},
                         {"errLen", 0}, {"replyLen", 0}}));
    EXPECT_EQ(call.buffer("value"), "12.5");
    EXPECT_EQ(call.buffer("err"), std::string(120, '\0'));
    EXPECT_EQ(call.buffer("reply"), std::string(120, '\0'));

    EXPECT_EQ(db->PutTag(u"", 1, page), u"OK");
    EXPECT_EQ(host().last("hcputas").ins(),
              (NamedInts{{"handle", 1}, {"subHandle", 0}, {"valueLen", 0},
                         {"errLen", 0}, {"replyLen", 0}}));
}

// Handle 3 is known to the page but has no host handle yet, so writing is refused. A write does
// not create the handle; the GetTag call at the end does, and the same write then succeeds.
TEST_F(TagWriting, HandlesWithoutHostHandlesAreRefused) {
    createTags({1, 1});
    addTags({1});  // registered, not created yet
    struct Case {
        int16_t handle;
        int16_t page;
    };
    for (Case c : {Case{0, 0}, Case{-1, 0}, Case{3, 0}, Case{1, -1}, Case{1, 1}, Case{1, 6}}) {
        SCOPED_TRACE(c.handle * 10 + c.page);
        EXPECT_EQ(db->PutTag(u"1", c.handle, c.page), u"%Invalid Handle/PageNdx");
    }
    EXPECT_TRUE(host().calls.empty());
    db->GetTag(3, page);
    EXPECT_EQ(db->PutTag(u"1", 3, page), u"OK");
}

// A nonzero status wins over both texts, and an error text wins over a reply. Statuses above 256
// are shown as HLink errors less 256, so 300 reads 44 and 257 reads 1, while 256 itself stays a
// Link error. Reported lengths are capped at the 120-byte buffers: "E" with length 500 gives E and
// 119 zero characters. In the failure text 12 is the handle, 3 the node and 40 the number of tags.
TEST_F(TagWriting, AnswersOfTheLibrary) {
    struct Case {
        const char* name;
        int16_t status;
        const char* err;
        int16_t errLen;
        const char* reply;
        int16_t replyLen;
        BStr result;
    };
    const Case cases[] = {
        {"status 5", 5, "", 0, "", 0, u"%12/3/ Link Error 5 PUTAS 40"},
        {"status 300", 300, "", 0, "", 0, u"%12/3/ HLink Error 44 PUTAS 40"},
        {"status -2", -2, "", 0, "", 0, u"%12/3/ Link Error -2 PUTAS 40"},
        {"status 256", 256, "", 0, "", 0, u"%12/3/ Link Error 256 PUTAS 40"},
        {"status 257", 257, "", 0, "", 0, u"%12/3/ HLink Error 1 PUTAS 40"},
        {"status with texts", 9, "err", 3, "rep", 3, u"%12/3/ Link Error 9 PUTAS 40"},
        {"error text", 0, "Out of range", 12, "ignored", 7, u"%Out of range"},
        {"long error text", 0, "E", 500, "", 0, u"%E" + BStr(119, u'\0')},
        {"reply", 0, "", 0, "Done", 4, u"Done"},
        {"both empty", 0, "", 0, "xyz", 0, u""},
        {"long reply", 0, "", 0, "Done", 200, u"Done" + BStr(116, u'\0')},
    };
    std::vector<int16_t> uses(40, 1);
    createTags(uses);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host().on.hcputas = [&](int16_t*, int16_t*, char*, int32_t*, char* err, int16_t* errLen,
                               char* reply, int16_t* replyLen, int32_t) {
            std::memcpy(err, c.err, std::strlen(c.err));
            *errLen = c.errLen;
            std::memcpy(reply, c.reply, std::strlen(c.reply));
            *replyLen = c.replyLen;
            return c.status;
        };
        EXPECT_EQ(db->PutTag(u"1", 12, page), c.result);
    }
}

// The handle is passed by pointer and the text is built after the call, so it shows 99 and not the
// 2 that was asked for.
TEST_F(TagWriting, FailureTextShowsTheHandleAsTheLibraryLeftIt) {
    createTags({1, 1});
    host().on.hcputas = [](int16_t* handle, int16_t*, char*, int32_t*, char*, int16_t*, char*,
                          int16_t*, int32_t) {
        *handle = 99;
        return int16_t(5);
    };
    EXPECT_EQ(db->PutTag(u"1", 2, page), u"%99/3/ Link Error 5 PUTAS 2");
}

// With errText false the error length stays 0, so the reply length is reached and checked too.
TEST_F(TagWriting, NegativeLengthsRaise) {
    createTags({1});
    for (bool errText : {true, false}) {
        host().on.hcputas = [&](int16_t*, int16_t*, char*, int32_t*, char*, int16_t* errLen, char*,
                               int16_t* replyLen, int32_t) {
            (errText ? *errLen : *replyLen) = -1;
            return int16_t(0);
        };
        EXPECT_THROW(db->PutTag(u"1", 1, page), AutomationError);
    }
}

TEST_F(TagWriting, ChangesNeitherCacheNorIdleCounter) {
    createTags({1});
    testing::setIdleTicks(state(), 5);
    EXPECT_EQ(db->PutTag(u"new", 1, page), u"OK");
    host().clearCalls();
    EXPECT_EQ(db->GetTag(1, page), u"A1");  // still the cached value
    EXPECT_TRUE(host().calls.empty());
    EXPECT_EQ(state().link.idleTicks(), 5);
}

// A closed page keeps its handles, so the write is not refused but goes out with node 0, which
// also appears in the text.
TEST_F(TagWriting, ClosedPageStillWritesWithNodeZero) {
    createTags({1});
    db->DBClose(page);
    host().clearCalls();
    host().on.hcputas = [](int16_t*, int16_t*, char*, int32_t*, char*, int16_t*, char*, int16_t*,
                          int32_t node) { return int16_t(node == 0 ? 14 : 0); };
    EXPECT_EQ(db->PutTag(u"1", 1, page), u"%1/0/ Link Error 14 PUTAS 1");
}

}  // namespace
}  // namespace vantry
