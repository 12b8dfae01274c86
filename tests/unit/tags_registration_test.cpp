/*
 * Drives AddTagName and the read-back calls RetTagName, RetUse and RetExtra against a scripted
 * host, whose recorded calls and replaceable handlers show both what hcnm2id was sent and what the
 * page kept of its answer. A successful registration returns the next handle, counting from 1,
 * while a refusal returns a negative code and leaves the tag count as it was. The detail level
 * lives on the page's link and carries over between registrations, so the loops that check it put
 * it back to 0 for each case.
 */
#include <gtest/gtest.h>

#include <cctype>

#include "tags_fixture.h"

namespace vantry {
namespace {

using TagRegistration = TagPageTest;

TEST_F(TagRegistration, HandsOutHandlesInOrderAndResolvesEachNameOnce) {
    EXPECT_EQ(db->AddTagName(u"FIC101.PV", 0, 1, page), 1);
    int16_t p = page;
    EXPECT_EQ(db->HandleCnt(p), 1);
    EXPECT_EQ(db->AddTagName(u"FIC101.SP", 0, 2, page), 2);

    // HandleCnt was called between the two registrations and adds no lookup of its own.
    ASSERT_EQ(host().count("hcnm2id"), 2u);
    const auto& call = host().last("hcnm2id");
    EXPECT_EQ(call.node, kNode);
    EXPECT_EQ(call.buffer("name"), "FIC101.SP");
    EXPECT_EQ(call.in("nameLen"), 9);   // name length
    EXPECT_EQ(call.in("msgLen"), 0);   // message length before the call
    EXPECT_EQ(call.buffer("msg").size(), 255u);
    // The library fills the identifier entry of the new tag in place.
    EXPECT_EQ(call.address("tagId"), state().tags.id(2).data());
    EXPECT_EQ(state().tags.id(2)[0], 2);
}

TEST_F(TagRegistration, StoresTheNameAsTheLibraryLeftItCutOrPaddedTo80) {
    // The handler changes the name in the buffer it is given, so the read-back below can tell the
    // buffer after the call from the argument passed in.
    host().on.hcnm2id = [](char* name, int16_t* nameLen, char*, int16_t*, void*, int32_t) {
        for (int16_t i = 0; i < *nameLen; ++i) name[i] = static_cast<char>(std::toupper(name[i]));
        return int16_t(0);
    };
    // The b's sit at positions 81 to 100, so the cut at 80 leaves nothing but the a's.
    const BStr longName = BStr(90, u'a') + BStr(10, u'b');
    int16_t h1 = db->AddTagName(longName, 0, 1, page);
    int16_t h2 = db->AddTagName(u"fic12", 0, 1, page);
    int16_t never = 3;

    EXPECT_EQ(host().calls[0].in("nameLen"), 100);  // the whole name goes to the library
    EXPECT_EQ(db->RetTagName(h1, page), BStr(80, u'A'));
    EXPECT_EQ(db->RetTagName(h2, page), u"FIC12" + BStr(75, u' '));
    // Space padding is done at registration. An entry that was never registered reads back as 80
    // NUL characters instead, and its use as 0.
    EXPECT_EQ(db->RetTagName(never, page), BStr(80, u'\0'));
    EXPECT_EQ(db->RetUse(never, page), u"0");
    EXPECT_EQ(h1, 1);  // by-reference arguments are left unchanged
}

TEST_F(TagRegistration, ExtraFollowsTheUseCode) {
    struct Case {
        int16_t use;
        const char16_t* retUse;
        const char16_t* retExtra;
    };
    const Case cases[] = {{4096, u"4096", u"30"}, {1, u"1", u"0"}, {2, u"2", u"0"},
                          {7, u"7", u"0"},        {-3, u"-3", u"0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.use);
        // Tags pile up on the page from case to case, so the read-back has to use the handle just
        // returned.
        int16_t h = db->AddTagName(u"T", 0, c.use, page);
        EXPECT_EQ(db->RetUse(h, page), c.retUse);
        EXPECT_EQ(db->RetExtra(h, page), c.retExtra);
    }
    EXPECT_EQ(host().calls.size(), std::size(cases));
}

TEST_F(TagRegistration, RefusalsReturnTheirCodes) {
    struct Case {
        const char* name;
        int16_t page;
        int16_t status;
        int16_t msgLen;
        int16_t result;
        size_t hostCalls;
    };
    // One page is in use, so index 1 is the first past the count. The status is judged before the
    // message length: 12 with a length of 5 gives -1, not -2.
    const Case cases[] = {
        {"page -1", -1, 0, 0, -5, 0},
        {"page = PageCnt", 1, 0, 0, -5, 0},
        {"page 6", 6, 0, 0, -5, 0},
        {"library status", 0, 12, 0, -1, 1},
        {"library status and message", 0, 12, 5, -1, 1},
        {"library message", 0, 0, 1, -2, 1},
        {"negative message length", 0, 0, -4, 1, 1},  // only 1 or more refuses
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A case that succeeds leaves a tag behind, which would spoil the count expected by the
        // next one.
        state().tags.forget();
        testing::setDetail(state(), 0);
        host().clearCalls();
        host().on.hcnm2id = [&](char*, int16_t*, char*, int16_t* msgLen, void*, int32_t) {
            *msgLen = c.msgLen;
            return c.status;
        };
        EXPECT_EQ(db->AddTagName(u"X", 4, 1, c.page), c.result);
        EXPECT_EQ(host().calls.size(), c.hostCalls);
        EXPECT_EQ(state().tags.count(), c.result > 0 ? 1 : 0);
        // The detail rule runs before the host call, so only a bad page leaves it alone.
        EXPECT_EQ(state().link.detail(), c.result == -5 ? 0 : 4);
    }
}

TEST_F(TagRegistration, RefusedNameLeavesItsHandleForTheNext) {
    host().on.hcnm2id = [](char*, int16_t*, char*, int16_t*, void*, int32_t) { return int16_t(9); };
    EXPECT_EQ(db->AddTagName(u"BAD", 1, 1, page), -1);
    // The refused call has already set the level to 1; only the handle is not used up.
    EXPECT_EQ(state().link.detail(), 1);
    host().on.hcnm2id = [](char*, int16_t*, char*, int16_t*, void*, int32_t) { return int16_t(0); };
    EXPECT_EQ(db->AddTagName(u"GOOD", 0, 1, page), 1);
    int16_t h = 1;
    EXPECT_EQ(db->RetTagName(h, page).substr(0, 4), u"GOOD");
}

TEST_F(TagRegistration, DetailLevelOneSticks) {
    struct Case {
        std::vector<int16_t> details;
        std::vector<int16_t> levels;
    };
    // Once the level is 1, later details no longer move it: 1, 5, 2 stays at 1, while 2, 3 ends at
    // 3.
    const Case cases[] = {{{0, 1, 0}, {0, 1, 1}}, {{2, 3}, {2, 3}}, {{1, 5, 2}, {1, 1, 1}}};
    for (const auto& c : cases) {
        testing::setDetail(state(), 0);
        for (size_t i = 0; i < c.details.size(); ++i) {
            db->AddTagName(u"T", c.details[i], 1, page);
            EXPECT_EQ(state().link.detail(), c.levels[i]) << "registration " << i;
        }
    }
    EXPECT_EQ(db->NewPage(), page);  // a page with registrations only is handed out again
    // Handing the page out again is what clears a level stuck at 1.
    EXPECT_EQ(state().link.detail(), 0);
}

TEST_F(TagRegistration, PageHoldsAtMost1200Tags) {
    addTags(1200, 1);
    EXPECT_EQ(state().tags.count(), 1200);
    host().clearCalls();
    // The limit is checked before the host is asked, so no lookup is made for a tag that could not
    // be kept.
    EXPECT_EQ(db->AddTagName(u"ONE MORE", 0, 1, page), -4);
    EXPECT_TRUE(host().calls.empty());
    EXPECT_EQ(state().tags.count(), 1200);
    EXPECT_EQ(state().tags.name(1201)[0], u'\0');  // entry 1200 is never written
}

TEST_F(TagRegistration, ReadBackOutsideTheTablesIsRefused) {
    struct Case {
        int16_t handle;
        int16_t page;
    };
    // Readable are handles 1 to 1201 on pages 0 to 5, whether registered or not, so 1202 and page
    // 6 are the first values past the tables.
    const Case cases[] = {{0, 0}, {-1, 0}, {1202, 0}, {1, -1}, {1, 6}, {32767, 32767}};
    for (auto c : cases) {
        SCOPED_TRACE(c.handle);
        EXPECT_EQ(db->RetTagName(c.handle, c.page), u"%Invalid Handle/PageNdx");
        EXPECT_EQ(db->RetUse(c.handle, c.page), u"%Invalid Handle/PageNdx");
        EXPECT_EQ(db->RetExtra(c.handle, c.page), u"%Invalid Handle/PageNdx");
    }
    int16_t last = 1201;
    int16_t five = 5;
    EXPECT_EQ(db->RetTagName(last, five), BStr(80, u'\0'));  // defined for every table entry
}

TEST_F(TagRegistration, ClearDBBufAlwaysReturnsZero) {
    for (int16_t p : std::initializer_list<int16_t>{-1, 0, 1, 2, 3, 4, 5, 6, 32767}) {
        // The copy q gives the call something to write to, so a changed argument would show
        // against p.
        int16_t q = p;
        EXPECT_EQ(db->ClearDBBuf(q), 0);
        EXPECT_EQ(q, p);
    }
    EXPECT_TRUE(host().calls.empty());
}

}  // namespace
}  // namespace vantry
