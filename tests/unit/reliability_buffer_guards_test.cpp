// A host library that writes past a buffer it was handed, 8 and 64 bytes past the end of every
// buffer and list that an entry point is given: the member call ends with the automation error
// that names the entry point, and the object makes no host call after it. What the overrun
// wrote stays inside the object's own memory; the sanitizer trees would report it otherwise.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "support/TestPlatform.h"
#include "unit/staged_object.h"

namespace vantry::testing {
namespace {

struct Fixture : StagedObject {
    Page& page0() { return DBInterfaceProbe::mutablePages(*db)[0]; }
};

// Where the buffer that a case writes past ends, from the call's record or the page's tables.
using EndOf = std::function<void*(const HostCall&, Page&)>;

char* byteAt(const void* address) { return static_cast<char*>(const_cast<void*>(address)); }

// The i-th buffer that the scripted host recorded, with the size it was handed at.
EndOf recorded(size_t i) {
    return [i](const HostCall& c, Page&) {
        return byteAt(c.bufferAddresses[i]) + c.buffers[i].size();
    };
}
// The i-th recorded address, with the size the object gives that list.
EndOf sized(size_t i, size_t bytes) {
    return [i, bytes](const HostCall& c, Page&) { return byteAt(c.bufferAddresses[i]) + bytes; };
}
// The byte after the last element of a table, which the guard behind it starts at.
template <typename Array>
void* endOf(const Array& array) {
    return const_cast<void*>(static_cast<const void*>(array.data() + array.size()));
}

constexpr size_t kStatusList = 1201 * sizeof(int16_t);  // the object's status and scratch lists

// The ends of the page's tables that the library is handed a place in.
const EndOf kTagId = [](const HostCall&, Page& p) { return endOf(p.tags.ids()); };
const EndOf kTagUse = [](const HostCall&, Page& p) { return endOf(p.tags.uses()); };
const EndOf kTagExtra = [](const HostCall&, Page& p) { return endOf(p.tags.extras()); };
const EndOf kAsciiList = [](const HostCall&, Page& p) { return endOf(p.cache.asciiList()); };
const EndOf kAsciiLen = [](const HostCall&, Page& p) { return endOf(p.cache.asciiLengths()); };
const EndOf kRealList = [](const HostCall&, Page& p) { return endOf(p.cache.realList()); };
const EndOf kRealVal = [](const HostCall&, Page& p) { return endOf(p.cache.realValues()); };
const EndOf kUpdList = [](const HostCall&, Page& p) { return endOf(p.updates.entries()); };
const EndOf kPageDetail = [](const HostCall&, Page& p) { return p.link.detailSlot() + 1; };

struct Case {
    const char* buffer;  // what the library writes past
    const char* entry;
    Stage stage;
    EndOf end;
    std::function<void(DBInterface&)> member;  // the call that reaches the entry point
};

void newPage(DBInterface& db) { db.NewPage(); }
void readAscii(DBInterface& db) { db.GetTag(1, 0); }
void readReal(DBInterface& db) { db.GetTag(2, 0); }
void addTag(DBInterface& db) { db.AddTagName(u"FIC102.SP", 0, 2, 0); }
void moveTags(DBInterface& db) { db.MoveTags(Variant(u"FIC101.SP"), Variant(u"FIC102.SP"), 0, 0); }
void putTag(DBInterface& db) { db.PutTag(u"130", 1, 0); }
void poll(DBInterface& db) { db.NextUpdateNoWait(0); }
void lastComMsg(DBInterface& db) { db.LastComMsg(); }
void getChoice(DBInterface& db) { db.GetChoice(1, u"MAN", 1, 0); }
void entryPrompt(DBInterface& db) { db.EntryPrompt(1, 0); }
void setDetail(DBInterface& db) { db.SetDetail(1, 0); }

const Case kCases[] = {
    {"the connect string", "hciintr", Stage::Fresh, recorded(0), newPage},
    {"the connection message", "hciintr", Stage::Fresh, recorded(1), newPage},
    {"the domain", "hcbeuser", Stage::Fresh, recorded(0), newPage},
    {"the user", "hcbeuser", Stage::Fresh, recorded(1), newPage},
    {"the user's message", "hcbeuser", Stage::Fresh, recorded(2), newPage},
    {"the message", "GetLastComMsg", Stage::Fresh, recorded(0), lastComMsg},
    {"the name", "hcnm2id", Stage::Registered, recorded(0), addTag},
    {"the name's message", "hcnm2id", Stage::Registered, recorded(1), addTag},
    {"the TagId table", "hcnm2id", Stage::Registered, kTagId, addTag},
    {"the from name", "hcnm2id", Stage::Created, recorded(0), moveTags},
    {"the identifier pair", "hcdmove", Stage::Created, sized(0, 16), moveTags},
    {"the creation text", "hchcrea", Stage::Registered, recorded(0), readAscii},
    {"the creation message", "hchcrea", Stage::Registered, recorded(1), readAscii},
    {"the creation statuses", "hchcrea", Stage::Registered, sized(3, kStatusList), readAscii},
    {"the page's detail", "hchcrea", Stage::Registered, kPageDetail, readAscii},
    {"the TagId table", "hchcrea", Stage::Registered, kTagId, readAscii},
    {"the TagUse table", "hchcrea", Stage::Registered, kTagUse, readAscii},
    {"the TagExtra table", "hchcrea", Stage::Registered, kTagExtra, readAscii},
    {"the value buffer", "hcgetas", Stage::Registered, recorded(0), readAscii},
    {"the fetch statuses", "hcgetas", Stage::Registered, sized(1, kStatusList), readAscii},
    {"the AsciiLen table", "hcgetas", Stage::Registered, kAsciiLen, readAscii},
    {"the AsciiList table", "hcgetas", Stage::Registered, kAsciiList, readAscii},
    {"the RealVal table", "hcgetre", Stage::Registered, kRealVal, readAscii},
    {"the RealList table", "hcgetre", Stage::Registered, kRealList, readAscii},
    {"a single read's value buffer", "hcgetas", Stage::Uncached, recorded(0), readAscii},
    {"a single read's status", "hcgetas", Stage::Uncached, sized(1, 2), readAscii},
    {"a single read's length", "hcgetas", Stage::Uncached, sized(2, 2), readAscii},
    {"a single read's handle", "hcgetas", Stage::Uncached, sized(3, 2), readAscii},
    {"a single real read's value", "hcgetre", Stage::Uncached, sized(0, 8), readReal},
    {"a single real read's handle", "hcgetre", Stage::Uncached, sized(1, 2), readReal},
    {"the value", "hcputas", Stage::Created, recorded(0), putTag},
    {"the error text", "hcputas", Stage::Created, recorded(1), putTag},
    {"the reply", "hcputas", Stage::Created, recorded(2), putTag},
    {"the UpdList table", "hcqupdt", Stage::Created, kUpdList, poll},
    {"the poll's scratch list", "hcqupdt", Stage::Created, sized(1, kStatusList), poll},
    {"the choice", "hchndnl", Stage::Created, recorded(0), getChoice},
    {"the choice's error", "hchndnl", Stage::Created, recorded(1), getChoice},
    {"the prompt", "hcientr", Stage::Created, recorded(0), entryPrompt},
    {"the detail error", "hcxdodo", Stage::Created, recorded(0), setDetail},
    {"the detail reply", "hcxdodo", Stage::Created, recorded(1), setDetail},
    {"the third text", "hcxdodo", Stage::Created, recorded(2), setDetail},
};

// The next call of `entry` writes `bytes` bytes past the end of the case's buffer.
void armOverrun(Fixture& f, const Case& c, size_t bytes) {
    f.host.pendingUpdates = {1, 2, 3};  // so that a poll reaches hcqupdt
    f.host.afterCall = [&f, &c, bytes, armed = true](const HostCall& call) mutable {
        if (!armed || call.entry != c.entry) return;
        armed = false;
        std::memset(c.end(call, f.page0()), 0x5A, bytes);
    };
}

BStr overrunText(const char* entry) {
    return ascii(std::string("hostlink wrote past a buffer in ") + entry);
}

// Runs `member` and tells whether it raised the overrun error naming `entry`.
::testing::AssertionResult raisesOverrun(const std::function<void()>& member, const char* entry) {
    try {
        member();
    } catch (const AutomationError& e) {
        if (e.code() == hresult::BufferOverrun && e.description() == overrunText(entry))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "raised 0x" << std::hex << e.code() << " \""
                                             << toUtf8(e.description()) << "\"";
    }
    return ::testing::AssertionFailure() << "raised nothing";
}

TEST(BufferGuards, EveryOverrunEndsTheCallAndTheObjectsHostCalls) {
    for (const Case& c : kCases) {
        for (size_t bytes : {size_t{8}, size_t{64}}) {
            SCOPED_TRACE(std::string(c.entry) + ", " + c.buffer + ", " + std::to_string(bytes) +
                         " bytes past");
            Fixture f;
            f.reach(c.stage);
            if (::testing::Test::HasFatalFailure()) return;
            armOverrun(f, c, bytes);
            EXPECT_TRUE(raisesOverrun([&] { c.member(*f.db); }, c.entry));

            // Refused from now on, without a call reaching the library; the error still
            // names the entry point that broke the guard.
            const size_t callsBefore = f.host.calls.size();
            EXPECT_TRUE(raisesOverrun([&] { f.db->LastComMsg(); }, c.entry));
            EXPECT_EQ(f.host.calls.size(), callsBefore);
        }
    }
}

TEST(BufferGuards, WritesThatStayInsideTheirBuffersRaiseNothing) {
    // Every buffer filled to its last byte, and the caller's NUL after a text overwritten.
    Fixture f;
    f.reach(Stage::Created);
    f.host.afterCall = [](const HostCall& call) {
        for (size_t i = 0; i < call.buffers.size(); ++i)
            std::memset(byteAt(call.bufferAddresses[i]), 'x', call.buffers[i].size() + 1);
    };
    EXPECT_NO_THROW(f.db->PutTag(u"130", 1, 0));
    EXPECT_NO_THROW(f.db->GetChoice(1, u"MAN", 1, 0));
    EXPECT_NO_THROW(f.db->SetDetail(1, 0));
    EXPECT_NO_THROW(f.db->EntryPrompt(1, 0));
    EXPECT_NO_THROW(f.db->LastComMsg());
    EXPECT_NO_THROW(f.db->AddTagName(u"FIC102.SP", 0, 2, 0));
}

TEST(BufferGuards, ATextLongerThanASixteenBitLengthIsRefusedBeforeAnyHostCall) {
    const BStr tooLong(32768, u'x');  // one byte more than the copies hold
    struct Row {
        const char* member;
        std::function<void(DBInterface&)> call;
    };
    const Row rows[] = {
        {"NewPage, connect string", [&](DBInterface& db) { db.DBConnect(tooLong); db.NewPage(); }},
        {"NewPage, user", [&](DBInterface& db) { db.BeUser(u"PLANT", tooLong); db.NewPage(); }},
        {"AddTagName", [&](DBInterface& db) { db.AddTagName(tooLong, 1, 1, 0); }},
        {"PutTag", [&](DBInterface& db) { db.PutTag(tooLong, 1, 0); }},
        {"MoveTags", [&](DBInterface& db) { db.MoveTags(Variant(tooLong), Variant(u"B"), 0, 0); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.member);
        Fixture f;
        f.reach(Stage::Created);
        int16_t page = 0;
        const int16_t detail = f.page0().link.detail();
        const size_t callsBefore = f.host.calls.size();
        try {
            row.call(*f.db);
            ADD_FAILURE() << "raised nothing";
        } catch (const AutomationError& e) {
            EXPECT_EQ(e.code(), hresult::InvalidArg);
        }
        EXPECT_EQ(f.host.calls.size(), callsBefore);
        EXPECT_EQ(f.db->HandleCnt(page), 3);
        EXPECT_EQ(f.page0().link.detail(), detail);
        // A text that fits still goes: the copy holds 32767 bytes.
        EXPECT_GT(f.db->AddTagName(BStr(32767, u'y'), 0, 1, 0), 0);
    }
}

TEST(BufferGuards, ABrokenObjectAnswersWhatNeedsNoHostAndOthersGoOn) {
    Fixture f;
    f.reach(Stage::Created);
    ASSERT_EQ(f.db->NewPage(), 1);  // open, for the idle timer to close
    f.host.afterCall = [](const HostCall& call) {
        if (call.entry == "hcputas") std::memset(byteAt(call.address("reply")) + 120, 0x5A, 8);
    };
    ASSERT_TRUE(raisesOverrun([&] { f.db->PutTag(u"130", 1, 0); }, "hcputas"));
    f.host.afterCall = nullptr;
    const size_t callsBefore = f.host.calls.size();
    DBInterface& db = *f.db;

    // What needs no host call still answers: the cache, the tables, the stored texts.
    EXPECT_EQ(db.GetTag(1, 0), u"A1");
    int16_t p = 0, h = 1;
    EXPECT_EQ(db.HandleCnt(p), 3);
    EXPECT_EQ(db.RetUse(h, p), u"1");
    EXPECT_EQ(db.ConnectString(), u"plant=demo");
    EXPECT_EQ(db.Test(), u"Functional test verified.");

    // Every member that calls the host is refused.
    const std::function<void()> hostMembers[] = {
        [&] { db.AddTagName(u"FIC103.SP", 0, 2, 0); },
        [&] {
            int16_t page = 0;
            db.ClearDBBuf(page);  // needs no host: the next read does
            db.GetTag(1, 0);
        },
        [&] { db.PutTag(u"1", 1, 0); },
        [&] { db.NextUpdateNoWait(0); },
        [&] { db.GetNextUpdate(0); },
        [&] { db.GetChoice(1, u"MAN", 1, 0); },
        [&] { db.EntryPrompt(1, 0); },
        [&] { db.SetDetail(1, 0); },
        [&] { db.MoveTags(Variant(u"A"), Variant(u"B"), 0, 0); },
        [&] { db.LastComMsg(); },
        [&] { db.PageDone(0); },
        [&] { db.DBClose(0); },
    };
    for (const auto& member : hostMembers) EXPECT_TRUE(raisesOverrun(member, "hcputas"));
    EXPECT_EQ(f.host.calls.size(), callsBefore);

    // Neither the idle timer's closing nor the destruction reaches the library.
    for (int i = 0; i < 12; ++i) f.env.timers->tick();
    f.db.reset();
    EXPECT_EQ(f.host.calls.size(), callsBefore);

    // Another object on the same library is not affected.
    DBInterface other(f.env.platform());
    EXPECT_EQ(other.NewPage(), 0);
    EXPECT_GT(f.host.calls.size(), callsBefore);
}

}  // namespace
}  // namespace vantry::testing
