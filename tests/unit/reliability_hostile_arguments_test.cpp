// Every member called with the 16-bit values and texts a script can pass, on a new object
// and on one whose six pages hold 1200 created tags each: nothing read or written outside a
// table (the sanitizer trees check that), every answer in its documented form.
#include <gtest/gtest.h>

#include <vector>

#include "directory/ZelvanInfo.h"
#include "support/TestPlatform.h"

namespace vantry::testing {
namespace {

// Each value is used both as a handle and as a page index, so the list holds the edges of both
// ranges: 0 and 5 are the outer page indexes and 6 is one past them; 1200 is the last handle of a
// filled page.
const int16_t kNumbers[] = {-32768, -1, 0, 1, 5, 6, 1200, 1201, 1202, 32767};

// The 70000 characters exceed what a 16-bit length can hold, which the CSLen check relies on.
std::vector<BStr> texts() { return {BStr(), BStr(600, u'x'), BStr(70000, u'y'), u"FIC101.PV"}; }
std::vector<Variant> variants() {
    return {Variant::null(), Variant(), Variant(int16_t(42)), Variant(-1.5), Variant(BStr(70000, u'z')),
            Variant(u"")};
}

// Uses alternate, so odd handles get use 1 and even ones use 2; the value check in callEveryMember
// depends on that parity. The closing read of handle 1 makes the page create its tags.
void fillSixPages(DBInterface& db) {
    for (int16_t p = 0; p < 6; ++p) {
        ASSERT_EQ(db.NewPage(), p);
        for (int i = 0; i < 1200; ++i) db.AddTagName(u"T" + decimal(i), 1, int16_t(1 + i % 2), p);
        db.GetTag(1, p);
    }
}

// Drops the answer: the call only has to return or raise AutomationError. Another exception type
// escapes and fails the test.
template <typename F>
void survive(F&& call) {
    try {
        call();
    } catch (const AutomationError&) {
        // an automation error is a documented answer too
    }
}

// `full`: six pages of 1200 created tags; otherwise no page at all.
void callEveryMember(DBInterface& db, bool full) {
    for (int16_t a : kNumbers) {
        for (int16_t b : kNumbers) {
            const bool page = full && b >= 0 && b <= 5;
            const bool tag = page && a >= 1 && a <= 1200;
            int16_t h = a, p = b;
            survive([&] {
                BStr name = db.RetTagName(h, p);
                // Does not depend on `full`: a page index in range is enough for an 80-character
                // name, and handle 1201 counts too, although GetTag refuses it.
                if (b >= 0 && b <= 5 && a >= 1 && a <= 1201) {
                    EXPECT_EQ(name.size(), 80u);
                }
            });
            survive([&] { db.RetUse(h, p); });
            survive([&] { db.RetExtra(h, p); });
            EXPECT_EQ(h, a);  // by-reference arguments are left as they were
            EXPECT_EQ(p, b);
            if (!tag) {
                EXPECT_EQ(db.GetTag(a, b), u"%Invalid Handle/PageNdx");
                EXPECT_EQ(db.PutTag(u"1", a, b), u"%Invalid Handle/PageNdx");
                EXPECT_EQ(db.doPutTag(u"1", a, a, b), u"%Invalid Handle/PageNdx");
            } else {
                // Handle 5 reads as "A5", handle 1200 as "1200.5". The read comes before this
                // pair's writes, which could change the value.
                EXPECT_EQ(db.GetTag(a, b), a % 2 ? u"A" + decimal(a) : doubleToText(a + 0.5));
                survive([&] { db.PutTag(u"1", a, b); });
                survive([&] { db.doPutTag(u"1", a, a, b); });
            }
            if (!page) {
                EXPECT_EQ(db.GetChoice(a, u"MAN", a, b), u"%Invalid PageNdx");
                EXPECT_EQ(db.EntryPrompt(a, b), u"%Invalid PageNdx");
                EXPECT_EQ(db.SetDetail(a, b), u"SetDetail - Invalid input PageNdx");
                EXPECT_EQ(db.doSetDetail(a, a, b), u"SetDetail - Invalid input PageNdx");
            } else if (a < 0 || a > 1200) {
                // Handle 0 is not refused here as it is by GetTag; it goes to the last branch,
                // where the answer is left open.
                EXPECT_EQ(db.GetChoice(a, u"MAN", a, b), u"%Invalid Handle");
                EXPECT_EQ(db.EntryPrompt(a, b), u"%Invalid Handle");
                EXPECT_EQ(db.SetDetail(a, b), u"SetDetail - Invalid input Handle");
            } else {
                survive([&] { db.GetChoice(a, u"MAN", a, b); });
                survive([&] { db.EntryPrompt(a, b); });
                survive([&] { db.doSetDetail(a, a, b); });
            }
            if (b < 0 || b > 5) EXPECT_EQ(db.MoveTags(Variant(a), Variant(b), a, b), u"%Invalid PageNdx");
            else survive([&] { db.MoveTags(Variant(a), Variant(b), a, b); });
            EXPECT_EQ(db.initHostKey(a, a, a, b, b, b, a, b, b), 0);
        }
        int16_t p = a;
        // 1200 for a filled page, 0 for an index in range on the new object, -1 for an index out
        // of range.
        EXPECT_EQ(db.HandleCnt(p), full && a >= 0 && a <= 5 ? 1200 : (a >= 0 && a <= 5 ? 0 : -1));
        survive([&] { db.ClearDBBuf(p); });
        EXPECT_EQ(p, a);
        if (!full || a < 0 || a > 5) {
            EXPECT_EQ(db.AddTagName(u"X", a, a, a), -5);
            EXPECT_EQ(db.NextUpdateNoWait(a), 0);
            EXPECT_EQ(db.GetNextUpdate(a), 0);
        } else {
            EXPECT_EQ(db.AddTagName(u"X", a, a, a), -4);  // the page is full
            survive([&] { db.NextUpdateNoWait(a); });
        }
    }
    for (int16_t a : kNumbers) {
        // Indexes in range are skipped, so the filled pages stay open for the calls on page 0
        // below.
        if (a >= 0 && a <= 5) continue;
        EXPECT_EQ(db.PageDone(a), -1);
        EXPECT_EQ(db.DBClose(a), -1);
    }
    for (const BStr& t : texts()) {
        survive([&] { db.DBConnect(t); });
        // Reports the length of the text just given to DBConnect, even if that call raised, capped
        // at the 16-bit maximum: 600 stays 600, 70000 becomes 32767.
        EXPECT_EQ(db.CSLen(), t.size() > 32767 ? 32767 : int16_t(t.size()));
        survive([&] { db.BeUser(t, t); });
        survive([&] { db.AddTagName(t, 0, 1, 0); });
        survive([&] { db.GetChoice(0, t, 1, 0); });
        survive([&] { db.PutTag(t, 1, 0); });
        survive([&] { db.DefaultDomain(t); });
        survive([&] { db.AnonymousUser(t); });
        // Outside survive, so an automation error from either debug call fails the test.
        db.DebugPrint(t);
        db.DebugMessage(t);
    }
    for (const Variant& from : variants())
        for (const Variant& to : variants()) {
            survive([&] { db.MoveTags(from, to, 0, 0); });
            db.DebugAssert(from);
        }
    // Has to follow the loops: on the new object it may open a page, and the answers expected
    // above for an object without pages would no longer hold.
    survive([&] { db.NewPage(); });
    survive([&] { db.LastComMsg(); });
    EXPECT_EQ(db.Test(), u"Functional test verified.");
}

TEST(HostileArguments, NewObject) {
    TestPlatform env;
    env.host->keepCalls = false;
    DBInterface db(env.platform());
    callEveryMember(db, false);
}

TEST(HostileArguments, ObjectWithSixFullPages) {
    TestPlatform env;
    env.host->keepCalls = false;
    DBInterface db(env.platform());
    fillSixPages(db);
    // A failed ASSERT in fillSixPages leaves only that function; without this check the full-page
    // expectations would run on partly filled pages.
    if (HasFatalFailure()) return;
    callEveryMember(db, true);
}

TEST(HostileArguments, ZelvanInfoWithoutADirectoryClient) {
    TestPlatform env;
    ZelvanInfo info(env.platform());
    for (const BStr& t : texts()) {
        Variant count = info.NumDataSources(t);
        EXPECT_EQ(count.type(), VarType::I2);
        info.DebugPrint(t);
        info.DebugMessage(t);
    }
    // No index is valid here, not even 0: names come back empty and numbers as the text "0",
    // without an automation error.
    for (int16_t n : kNumbers) {
        EXPECT_EQ(info.OrdoServerName(n), u"");
        EXPECT_EQ(info.OrdoServer(n), u"");
        EXPECT_EQ(info.TraskPort(n), u"0");
        EXPECT_EQ(info.SQLPort(n), u"0");
        EXPECT_EQ(info.NodeNum(n), u"0");
    }
    for (const Variant& v : variants()) info.DebugAssert(v);
}

}  // namespace
}  // namespace vantry::testing
