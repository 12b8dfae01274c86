// Every host call of five page roads made to misbehave, one at a time and from a call on:
// no crash, every answer one of its member's documented forms (a value the host could have
// given, or a failure in the member's own form), and a clean road right after on the same
// object gives the clean answers.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/FaultyHost.h"
#include "support/TestPlatform.h"

namespace vantry::testing {
namespace {

enum class Kind {
    NewPage,     // a page index (which one may differ), -1, or the host status negated
    PageDone,    // the page index asked for, -1 for a bad one, or the host status negated
    Handle,      // AddTagName: a handle or one of its codes
    Value,       // GetTag of a known handle
    Update,      // NextUpdateNoWait / GetNextUpdate: 0, a delivered handle, or a failure
    Status,      // DBClose: the host status passed through, -1 for a bad index
    ConnectMsg,  // GetLastErrMsg: one of the connection messages
    Text,        // a string answer that does not depend on handles
    Any,         // texts of the library's own
};

struct Answer {
    Kind kind;
    std::u16string text;
    int16_t handle = 0;  // Value: the handle read; PageDone: the page
    bool raised = false;
};

// The only statuses the faulty host gives besides 0, and the one that stands for a call that
// made no progress.
constexpr int16_t kHostFailure = 7;
constexpr int16_t kNoProgressStatus = 32767;

class Road {
public:
    Road(DBInterface& db, ScriptedHost& host) : db_(db), host_(host) {}
    std::vector<Answer> answers;

    template <typename F>
    void record(Kind kind, F&& member, int16_t handle = 0) {
        Answer a{kind, {}, handle, false};
        try {
            auto result = member();
            if constexpr (std::is_same_v<decltype(result), BStr>) a.text = result;
            else a.text = decimal(result);
        } catch (const AutomationError&) {
            a.raised = true;
        }
        // Which page NewPage hands out may differ after a failure; that it is one may not.
        if (kind == Kind::NewPage && !a.raised && a.text.size() == 1 && a.text[0] >= u'0' &&
            a.text[0] <= u'5')
            a.text = u"page";
        if (kind == Kind::PageDone && !a.raised && a.text == decimal(handle)) a.text = u"done";
        answers.push_back(std::move(a));
    }
    int16_t newPage() {
        int16_t page = -1;
        record(Kind::NewPage, [&] { return page = db_.NewPage(); });
        return page;
    }
    void pageDone(int16_t page) {
        record(Kind::PageDone, [&] { return db_.PageDone(page); }, page);
    }

    DBInterface& db_;
    ScriptedHost& host_;
};

int16_t useOf(int i, int ascii, int real) {
    if (i % 10 < ascii) return 1;
    if (i % 10 < ascii + real) return 2;
    return i % 20 == 19 ? int16_t(7) : int16_t(4096);
}

// ---- the roads ----

void openAndReusePages(Road& r) {
    DBInterface& db = r.db_;
    r.record(Kind::Text, [&] { return db.DBConnect(u"plant=demo"); });
    r.record(Kind::Text, [&] { return db.BeUser(u"PLANT", u"operator"); });
    int16_t p = r.newPage();
    r.newPage();  // reused without a host call
    r.record(Kind::Handle, [&] { return db.AddTagName(u"FIC101.PV", 0, 2, p); });
    r.record(Kind::Value, [&] { return db.GetTag(1, p); }, 1);
    int16_t q = r.newPage();
    r.pageDone(q);
    r.record(Kind::Status, [&] { return db.DBClose(q); });
    int16_t again = r.newPage();
    r.record(Kind::ConnectMsg, [&] { return db.GetLastErrMsg(); });
    r.record(Kind::Any, [&] { return db.LastComMsg(); });
    r.pageDone(again);
    r.pageDone(p);
}

void registerAndReadAThousandTags(Road& r) {
    DBInterface& db = r.db_;
    int16_t p = r.newPage();
    for (int i = 0; i < 1000; ++i)
        r.record(Kind::Handle,
                 [&] { return db.AddTagName(u"TAG" + decimal(i), 0, useOf(i, 6, 3), p); });
    for (int16_t h = 1; h <= 1000; ++h) r.record(Kind::Value, [&] { return db.GetTag(h, p); }, h);
    r.pageDone(p);
}

void writeAndReadBack(Road& r) {
    DBInterface& db = r.db_;
    int16_t p = r.newPage();
    for (int i = 0; i < 5; ++i)
        r.record(Kind::Handle, [&] { return db.AddTagName(u"W" + decimal(i), 0, int16_t(1 + i % 2), p); });
    r.record(Kind::Value, [&] { return db.GetTag(1, p); }, 1);
    r.record(Kind::Text, [&] { return db.PutTag(u"42.5", 2, p); });
    r.record(Kind::Text, [&] { return db.doPutTag(u"AUTO", 1, 3, p); });
    r.record(Kind::Text, [&] { return db.PutTag(u"1", 6, p); });
    int16_t page = p;
    r.record(Kind::Text, [&] { return db.ClearDBBuf(page); });
    for (int16_t h = 1; h <= 5; ++h) r.record(Kind::Value, [&] { return db.GetTag(h, p); }, h);
    r.pageDone(p);
}

void pollUpdatesAndCutTheLink(Road& r) {
    DBInterface& db = r.db_;
    ScriptedHost& host = r.host_;
    bool linkCut = false;
    host.on.quick_get_block = [&linkCut](int32_t) { return int16_t(linkCut ? 1 : 0); };
    host.pendingUpdates.clear();
    for (int16_t h = 1; h <= 800; ++h) host.pendingUpdates.push_back(h);

    int16_t p = r.newPage();
    for (int i = 0; i < 800; ++i)
        r.record(Kind::Handle, [&] { return db.AddTagName(u"U" + decimal(i), 0, useOf(i, 5, 4), p); });
    r.record(Kind::Value, [&] { return db.GetTag(1, p); }, 1);
    for (int i = 0; i < 802; ++i) r.record(Kind::Update, [&] { return db.NextUpdateNoWait(p); });
    r.record(Kind::Value, [&] { return db.GetTag(799, p); }, 799);
    linkCut = true;
    for (int i = 0; i < 4; ++i) r.record(Kind::Update, [&] { return db.NextUpdateNoWait(p); });
    linkCut = false;
    r.record(Kind::Update, [&] { return db.GetNextUpdate(p); });
    r.pageDone(p);
    host.on.quick_get_block = [](int32_t) { return int16_t(0); };
    host.pendingUpdates.clear();
}

void choicesPromptsDetailAndMoves(Road& r) {
    DBInterface& db = r.db_;
    int16_t p = r.newPage();
    for (int i = 0; i < 3; ++i)
        r.record(Kind::Handle, [&] { return db.AddTagName(u"D" + decimal(i), 1, 1, p); });
    r.record(Kind::Value, [&] { return db.GetTag(3, p); }, 3);
    r.record(Kind::Text, [&] { return db.GetChoice(1, u"MAN", 1, p); });
    r.record(Kind::Text, [&] { return db.GetChoice(0, u"", -1, p); });
    r.record(Kind::Text, [&] { return db.EntryPrompt(2, p); });
    r.record(Kind::Text, [&] { return db.SetDetail(1, p); });
    r.record(Kind::Text, [&] { return db.doSetDetail(3, 2, p); });
    r.record(Kind::Text, [&] { return db.MoveTags(Variant(u"D0"), Variant(u"D1"), 0, p); });
    r.record(Kind::Text, [&] { return db.MoveTags(Variant(int16_t(42)), Variant(u"D2"), 1, p); });
    r.pageDone(p);
}

struct RoadCase {
    const char* name;
    void (*run)(Road&);
    int parts;  // tests that share its failing calls, by range: a long road runs in parallel
};
// The build sets the parts of the long road, so that each can be a test entry of its own.
#ifndef VANTRY_FAULT_ROAD_PARTS
#define VANTRY_FAULT_ROAD_PARTS 1
#endif
const RoadCase kRoads[] = {
    {"open and reuse pages", openAndReusePages, 1},
    {"register and first-read 1000 mixed tags", registerAndReadAThousandTags, VANTRY_FAULT_ROAD_PARTS},
    {"write and read back", writeAndReadBack, 1},
    {"poll updates in chunks of 400, cut the link", pollUpdatesAndCutTheLink, 1},
    {"choices, prompts, detail and moves", choicesPromptsDetailAndMoves, 1},
};

// One test: the road with the calls from..to of its clean run failing, part of parts.
struct RoadPart {
    const RoadCase* road;
    int part;  // 1-based

    int64_t firstCall(int64_t calls) const { return calls * (part - 1) / road->parts + 1; }
    int64_t lastCall(int64_t calls) const { return calls * part / road->parts; }
};

std::vector<RoadPart> roadParts() {
    std::vector<RoadPart> all;
    for (const RoadCase& road : kRoads)
        for (int part = 1; part <= road.parts; ++part) all.push_back({&road, part});
    return all;
}

// ---- judging answers ----

bool isFailureText(const BStr& text) {
    return (!text.empty() && text[0] == u'%') || text.rfind(u"SetDetail - Invalid input", 0) == 0;
}

bool isNumber(const BStr& text) {
    if (text.empty() || text.size() > 6) return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] >= u'0' && text[i] <= u'9') && !(i == 0 && text[i] == u'-' && text.size() > 1))
            return false;
    return true;
}
long number(const BStr& text) { return std::stol(toUtf8(text)); }

bool startsWith(const BStr& text, const BStr& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

// Reads `expected` at `at`, moving past it.
bool take(const BStr& text, size_t& at, const BStr& expected) {
    if (text.compare(at, expected.size(), expected) != 0) return false;
    at += expected.size();
    return true;
}
// Reads a decimal number (with a leading '-' when negative) at `at`, moving past it.
bool takeNumber(const BStr& text, size_t& at) {
    size_t start = at;
    if (at < text.size() && text[at] == u'-') ++at;
    size_t digits = at;
    while (at < text.size() && text[at] >= u'0' && text[at] <= u'9') ++at;
    return at > digits && (text[start] != u'0' || at == start + 1 || text[start] == u'-');
}

// The failure texts of a tag read: a bad argument, a failed creation, a creation that
// reported problems (the whole message buffer), or a failed single read.
bool isReadFailure(const BStr& text) {
    if (text == u"%Invalid Handle/PageNdx") return true;
    if (text.size() == 256 && text[0] == u'%') return true;
    size_t at = 0;
    if (!take(text, at, u"%") || !takeNumber(text, at)) return false;
    if (take(text, at, u"-HCREA-")) return takeNumber(text, at) && at == text.size();
    if (!take(text, at, u"/") || !takeNumber(text, at) || !take(text, at, u"/")) return false;
    if (!take(text, at, u" Link Error ") && !take(text, at, u" HLink Error ")) return false;
    return takeNumber(text, at) && take(text, at, u" GETAS ") && takeNumber(text, at) &&
           at == text.size();
}

// A failure value of a member that negates the host's status.
bool isNegatedFailure(long value) {
    return value == -1 || value == -kHostFailure || value == -kNoProgressStatus;
}

bool isConnectMessage(const BStr& text) {
    for (const BStr& whole : {BStr(), BStr(u"Last Open OK"), BStr(u"No Open Connections"),
                              BStr(u"Too Many Open Pages")})
        if (text == whole) return true;
    for (const BStr& start : {BStr(u"DoDBConnect - "), BStr(u"DoDBConnect BeUser- ")})
        if (startsWith(text, start)) return true;
    size_t at = 0;
    return take(text, at, u"H_HDELE Sys Err ") && takeNumber(text, at) && at == text.size();
}

// What a handle's tag can read as, whichever use it was registered with.
bool possibleValue(const BStr& text, int16_t h) {
    const BStr values[] = {u"A" + decimal(h), doubleToText(h + 0.5), u"SUM USE OK", u""};
    for (const BStr& v : values)
        if (text == v || (!v.empty() && startsWith(text, v))) return true;  // whole-buffer cuts
    return false;
}

std::string acceptable(const Answer& got, const Answer& clean) {
    if (got.raised) return {};
    const BStr& t = got.text;
    switch (got.kind) {
        case Kind::NewPage:
            if (t == u"page" || (isNumber(t) && isNegatedFailure(number(t)))) return {};
            break;
        case Kind::PageDone:
            if (t == u"done" || (isNumber(t) && isNegatedFailure(number(t)))) return {};
            break;
        case Kind::Handle:
            if (isNumber(t)) {
                long v = number(t);
                if ((v >= 1 && v <= 1200) || v == -1 || v == -2 || v == -4 || v == -5) return {};
            }
            break;
        case Kind::Value:
            if (isReadFailure(t) || possibleValue(t, got.handle)) return {};
            break;
        case Kind::Update:
            // 0, a delivered handle that names a table entry, or a failure
            if (isNumber(t) && ((number(t) >= 0 && number(t) <= kTagEntries) || isNegatedFailure(number(t))))
                return {};
            break;
        case Kind::Status:
            if (t == u"0" || t == u"-1" || t == decimal(kHostFailure)) return {};
            break;
        case Kind::ConnectMsg:
            if (isConnectMessage(t)) return {};
            break;
        case Kind::Text:
            // a length above the buffer gives the whole buffer: the clean text and what follows
            if (isFailureText(t) || startsWith(t, clean.text)) return {};
            break;
        case Kind::Any: return {};
    }
    return "unexpected answer '" + toUtf8(t) + "' (clean: '" + toUtf8(clean.text) + "')";
}

std::vector<Answer> cleanRun(const RoadCase& road, DBInterface& db, ScriptedHost& host) {
    Road r(db, host);
    road.run(r);
    return r.answers;
}

void expectSameAnswers(const std::vector<Answer>& got, const std::vector<Answer>& clean, const char* what) {
    ASSERT_EQ(got.size(), clean.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i].raised, clean[i].raised) << what << ", answer " << i;
        ASSERT_EQ(got[i].text, clean[i].text) << what << ", answer " << i << ": " << toUtf8(got[i].text)
                                              << " vs " << toUtf8(clean[i].text);
    }
}

void PrintTo(const RoadPart& p, std::ostream* os) {
    *os << p.road->name << ", part " << p.part << " of " << p.road->parts;
}

class FaultInjection : public ::testing::TestWithParam<RoadPart> {};

TEST_P(FaultInjection, EveryHostCallFailingInEveryWay) {
    const RoadCase& road = *GetParam().road;

    // The clean answers, and the number of host calls of one road.
    auto scripted = std::make_shared<ScriptedHost>();
    scripted->keepCalls = false;
    auto faulty = std::make_shared<FaultyHost>(scripted);
    TestPlatform env;
    Platform platform = env.platform();
    platform.host = faulty;
    std::vector<Answer> clean;
    int64_t calls = 0;
    {
        DBInterface db(platform);
        clean = cleanRun(road, db, *scripted);
        calls = faulty->calls();
    }
    ASSERT_GT(calls, 0);
    for (const Answer& a : clean) ASSERT_FALSE(a.raised) << road.name;

    int64_t runs = 0;
    for (bool persistent : {false, true}) {
        for (Fault fault : kAllFaults) {
            for (int64_t k = GetParam().firstCall(calls); k <= GetParam().lastCall(calls); ++k) {
                DBInterface db(platform);
                faulty->failAt(k, fault, persistent);
                Road r(db, *scripted);
                road.run(r);
                faulty->stopFailing();
                ++runs;
                ASSERT_EQ(r.answers.size(), clean.size());
                for (size_t i = 0; i < clean.size(); ++i) {
                    std::string problem = acceptable(r.answers[i], clean[i]);
                    ASSERT_TRUE(problem.empty())
                        << road.name << ": call " << k << " failing (" << faultName(fault)
                        << (persistent ? ", persistent" : "") << "), answer " << i << ": " << problem;
                }
                std::vector<Answer> after = cleanRun(road, db, *scripted);
                std::string what = std::string(road.name) + " after call " + std::to_string(k) +
                                   " failed (" + faultName(fault) + (persistent ? ", persistent)" : ")");
                expectSameAnswers(after, clean, what.c_str());
                if (::testing::Test::HasFatalFailure()) return;
            }
        }
    }
    RecordProperty("injected_runs", std::to_string(runs));
    std::printf("[ roads    ] %s: %lld host calls, calls %lld to %lld failing: %lld injected runs\n",
                road.name, static_cast<long long>(calls), static_cast<long long>(GetParam().firstCall(calls)),
                static_cast<long long>(GetParam().lastCall(calls)), static_cast<long long>(runs));
}

INSTANTIATE_TEST_SUITE_P(PageRoads, FaultInjection, ::testing::ValuesIn(roadParts()),
                         [](const ::testing::TestParamInfo<RoadPart>& test) {
                             std::string name;
                             for (const char* c = test.param.road->name; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             if (test.param.road->parts > 1)
                                 name += "_Part" + std::to_string(test.param.part) + "Of" +
                                         std::to_string(test.param.road->parts);
                             return name;
                         });

}  // namespace
}  // namespace vantry::testing
