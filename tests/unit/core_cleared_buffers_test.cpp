// Every buffer that a host call fills comes to its procedure cleared: a library that claims
// bytes it did not write shows NULs, never the text an earlier call left in the same place,
// whether that call was another object's on the same thread, the same object's last member
// call, or an earlier host call of the same member call.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "support/TestPlatform.h"
#include "unit/staged_object.h"

namespace vantry::testing {
namespace {

constexpr char kLeft = 'Q';       // what an earlier call leaves in the buffer
constexpr int16_t kClaimed = 5;   // the bytes the library then claims without writing them

// Claims kClaimed bytes of `buffer`, writing `fill` into them first unless it is 0.
void claim(char* buffer, int16_t* length, char fill) {
    if (fill) std::memset(buffer, fill, static_cast<size_t>(kClaimed));
    *length = kClaimed;
}

using Object = StagedObject;

struct Case {
    const char* buffer;
    Stage stage;
    // Scripts the entry point to claim kClaimed bytes of the buffer, written with `fill`
    // unless it is 0.
    std::function<void(ScriptedHost&, char fill)> script;
    std::function<BStr(DBInterface&)> member;    // shows what the library left there
    std::function<void(DBInterface&)> again;     // makes the member reach the host again
};

BStr lastMessageOfNewPage(DBInterface& db) {
    db.NewPage();
    return db.GetLastErrMsg();
}
void closePage(DBInterface& db) { db.DBClose(0); }
void emptyCache(DBInterface& db) {
    int16_t p = 0;
    db.ClearDBBuf(p);
}

// hcgetas claiming one value of kClaimed bytes.
void claimValue(ScriptedHost& h, char fill) {
    h.on.hcgetas = [fill](int16_t* count, int32_t*, int16_t*, int16_t*, int16_t* returned,
                          char* values, int16_t* lengths, int32_t) {
        *returned = 1;
        claim(values, &lengths[0], fill);
        (void)count;
        return int16_t(0);
    };
}

const Case kCases[] = {
    {"hciintr's message", Stage::Fresh,
     [](ScriptedHost& h, char fill) {
         h.on.hciintr = [fill](char*, int32_t, int32_t*, char* msg, int16_t* msgLen, int32_t) {
             claim(msg, msgLen, fill);
             return int16_t(1);
         };
     },
     lastMessageOfNewPage, closePage},
    {"hcbeuser's message", Stage::Fresh,
     [](ScriptedHost& h, char fill) {
         h.on.hcbeuser = [fill](char*, int32_t*, char*, int32_t*, char* msg, int16_t* msgLen,
                                int32_t) {
             claim(msg, msgLen, fill);
             return int16_t(1);
         };
     },
     lastMessageOfNewPage, closePage},
    {"GetLastComMsg's message", Stage::Fresh,
     [](ScriptedHost& h, char fill) {
         h.on.GetLastComMsg = [fill](char* msg, int16_t* msgLen) {
             claim(msg, msgLen, fill);
             return int16_t(0);
         };
     },
     [](DBInterface& db) { return db.LastComMsg(); }, nullptr},
    {"hcnm2id's message (a move)", Stage::Created,
     [](ScriptedHost& h, char fill) {
         h.on.hcnm2id = [fill](char*, int16_t*, char* msg, int16_t* msgLen, void*, int32_t) {
             claim(msg, msgLen, fill);
             return int16_t(0);
         };
     },
     [](DBInterface& db) { return db.MoveTags(Variant(u"FIC101.SP"), Variant(u"FIC102.SP"), 0, 0); },
     nullptr},
    {"hchcrea's message", Stage::Registered,
     [](ScriptedHost& h, char fill) {
         h.on.hchcrea = [fill](int16_t*, int16_t*, void*, int16_t*, int16_t*, char*, int32_t*,
                               char* msg, int16_t* problems, int16_t*, int32_t) {
             if (fill) std::memset(msg, fill, static_cast<size_t>(kClaimed));
             *problems = 1;
             return int16_t(0);
         };
     },
     [](DBInterface& db) { return db.GetTag(1, 0); }, nullptr},
    {"hcgetas's values (a batch)", Stage::Registered, claimValue,
     [](DBInterface& db) { return db.GetTag(1, 0); }, emptyCache},
    {"hcgetas's values (a single read)", Stage::Uncached, claimValue,
     [](DBInterface& db) { return db.GetTag(1, 0); }, emptyCache},
    {"hcputas's error", Stage::Created,
     [](ScriptedHost& h, char fill) {
         h.on.hcputas = [fill](int16_t*, int16_t*, char*, int32_t*, char* err, int16_t* errLen,
                               char*, int16_t*, int32_t) {
             claim(err, errLen, fill);
             return int16_t(0);
         };
     },
     [](DBInterface& db) { return db.PutTag(u"130", 1, 0); }, nullptr},
    {"hcputas's reply", Stage::Created,
     [](ScriptedHost& h, char fill) {
         h.on.hcputas = [fill](int16_t*, int16_t*, char*, int32_t*, char*, int16_t*, char* reply,
                               int16_t* replyLen, int32_t) {
             claim(reply, replyLen, fill);
             return int16_t(0);
         };
     },
     [](DBInterface& db) { return db.PutTag(u"130", 1, 0); }, nullptr},
    {"hchndnl's error", Stage::Created,
     [](ScriptedHost& h, char fill) {
         h.on.hchndnl = [fill](int16_t*, int16_t*, int16_t*, char*, int16_t*, char* err,
                               int16_t* errLen, int32_t) {
             claim(err, errLen, fill);
             return int16_t(0);
         };
     },
     [](DBInterface& db) { return db.GetChoice(1, u"MAN", 1, 0); }, nullptr},
    {"hchndnl's choice", Stage::Created,
     [](ScriptedHost& h, char fill) {
         h.on.hchndnl = [fill](int16_t*, int16_t*, int16_t*, char* choice, int16_t* choiceLen,
                               char*, int16_t* errLen, int32_t) {
             claim(choice, choiceLen, fill);
             *errLen = 0;
             return int16_t(0);
         };
     },
     [](DBInterface& db) { return db.GetChoice(1, u"MAN", 1, 0); }, nullptr},
    {"hcientr's prompt", Stage::Created,
     [](ScriptedHost& h, char fill) {
         h.on.hcientr = [fill](int16_t*, int16_t*, int16_t*, char* prompt, int16_t* promptLen,
                               int16_t*, int32_t) {
             claim(prompt, promptLen, fill);
             return int16_t(0);
         };
     },
     [](DBInterface& db) { return db.EntryPrompt(1, 0); }, nullptr},
    {"hcxdodo's error", Stage::Created,
     [](ScriptedHost& h, char fill) {
         h.on.hcxdodo = [fill](int16_t*, int16_t*, char* err, int16_t* errLen, char*, int16_t*,
                               char*, int32_t*, int32_t) {
             claim(err, errLen, fill);
             return int16_t(0);
         };
     },
     [](DBInterface& db) { return db.SetDetail(1, 0); }, nullptr},
    {"hcxdodo's reply", Stage::Created,
     [](ScriptedHost& h, char fill) {
         h.on.hcxdodo = [fill](int16_t*, int16_t*, char*, int16_t* errLen, char* reply,
                               int16_t* replyLen, char*, int32_t*, int32_t) {
             *errLen = 0;
             claim(reply, replyLen, fill);
             return int16_t(0);
         };
     },
     [](DBInterface& db) { return db.SetDetail(1, 0); }, nullptr},
};

bool holdsLeftText(const BStr& seen) { return seen.find(char16_t(kLeft)) != BStr::npos; }

TEST(ClearedBuffers, NoCallSeesWhatAnEarlierCallLeftInItsBuffer) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.buffer);
        Object a, b;
        a.reach(c.stage);
        b.reach(c.stage);
        if (::testing::Test::HasFatalFailure()) return;
        c.script(a.host, kLeft);
        ASSERT_TRUE(holdsLeftText(c.member(*a.db))) << "the case reaches its buffer";

        // Another object of the thread, in the same call buffers.
        c.script(b.host, 0);
        EXPECT_FALSE(holdsLeftText(c.member(*b.db))) << "another object's text";

        // The same object's next call.
        if (c.again) c.again(*a.db);
        c.script(a.host, 0);
        EXPECT_FALSE(holdsLeftText(c.member(*a.db))) << "the object's last call's text";
    }
}

// Within one member call: a read whose batch fetch filled the value buffer (with lengths too
// long to be true, so each tag is then read singly) and whose single read claims and writes
// nothing; a connection attempt after one whose opening filled the message.
TEST(ClearedBuffers, NoHostCallSeesWhatAnEarlierOneOfTheSameMemberLeft) {
    {
        SCOPED_TRACE("hcgetas, batch then single");
        Object o;
        o.reach(Stage::Registered);
        o.host.on.hcgetas = [calls = 0](int16_t* count, int32_t*, int16_t*, int16_t*,
                                        int16_t* returned, char* values, int16_t* lengths,
                                        int32_t) mutable {
            *returned = 1;
            if (calls++ == 0) {
                std::memset(values, kLeft, 600);
                for (int16_t i = 0; i < *count; ++i) lengths[i] = 600;
                *returned = *count;
            } else {
                lengths[0] = kClaimed;
            }
            return int16_t(0);
        };
        const BStr seen = o.db->GetTag(1, 0);
        EXPECT_GE(o.host.count("hcgetas"), 2u);
        EXPECT_FALSE(holdsLeftText(seen));
    }
    {
        // One attempt's opening and user change share the message by design (the refusal
        // shows what the opening left); the next attempt starts from a cleared one.
        SCOPED_TRACE("hciintr and hcbeuser of one attempt, then the next attempt");
        Object o;
        o.reach(Stage::Fresh);
        o.host.on.hciintr = [attempt = 0](char*, int32_t, int32_t*, char* msg, int16_t* msgLen,
                                          int32_t) mutable {
            if (attempt++ == 0) std::memset(msg, kLeft, 140);
            *msgLen = 0;
            return int16_t(0);
        };
        o.host.on.hcbeuser = [](char*, int32_t*, char*, int32_t*, char*, int16_t* msgLen, int32_t) {
            *msgLen = kClaimed;
            return int16_t(1);
        };
        EXPECT_EQ(o.db->NewPage(), 0);
        EXPECT_TRUE(holdsLeftText(o.db->GetLastErrMsg()));
        o.db->DBClose(0);
        EXPECT_EQ(o.db->NewPage(), 0);
        EXPECT_GE(o.host.count("hciintr"), 2u);
        EXPECT_FALSE(holdsLeftText(o.db->GetLastErrMsg()));
    }
}

}  // namespace
}  // namespace vantry::testing
