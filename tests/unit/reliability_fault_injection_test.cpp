// Every host call of five page roads made to misbehave, one at a time and from a call on:
// no crash, every answer its documented failure form (or a value the host could have
// given), and a clean road right after on the same object gives the clean answers.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/FaultyHost.h"
#include "support/TestPlatform.h"

namespace vantry::testing {
namespace {

enum class Kind {
    Page,     // NewPage, PageDone: a page index (which one may differ) or a failure value
    Handle,   // AddTagName: a handle or one of its codes
    Value,    // GetTag of a known handle
    Update,   // NextUpdateNoWait / GetNextUpdate
    Text,     // a string answer that does not depend on handles
    Any,      // host statuses passed through, texts of the library's own
};

struct Answer {
    Kind kind;
    std::u16string text;
    int16_t handle = 0;  // for Value
    bool raised = false;
};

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
        if (kind == Kind::Page && !a.raised && a.text[0] != u'-') a.text = u"page";
        answers.push_back(std::move(a));
    }
    int16_t newPage() {
        int16_t page = -1;
        record(Kind::Page, [&] { return page = db_.NewPage(); });
        return page;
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
    r.record(Kind::Page, [&] { return db.PageDone(q); });
    r.record(Kind::Any, [&] { return db.DBClose(q); });
    int16_t again = r.newPage();
    r.record(Kind::Any, [&] { return db.GetLastErrMsg(); });
    r.record(Kind::Any, [&] { return db.LastComMsg(); });
    r.record(Kind::Page, [&] { return db.PageDone(again); });
    r.record(Kind::Page, [&] { return db.PageDone(p); });
}

void registerAndReadAThousandTags(Road& r) {
    DBInterface& db = r.db_;
    int16_t p = r.newPage();
    for (int i = 0; i < 1000; ++i)
        r.record(Kind::Handle,
                 [&] { return db.AddTagName(u"TAG" + decimal(i), 0, useOf(i, 6, 3), p); });
    for (int16_t h = 1; h <= 1000; ++h) r.record(Kind::Value, [&] { return db.GetTag(h, p); }, h);
    r.record(Kind::Page, [&] { return db.PageDone(p); });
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
    r.record(Kind::Page, [&] { return db.PageDone(p); });
}

void pollUpdatesAndCutTheLink(Road& r) {
    DBInterface& db = r.db_;
    ScriptedHost& host = r.host_;
    bool linkCut = false;
    host.onQuickGetBlock = [&linkCut](int32_t) { return int16_t(linkCut ? 1 : 0); };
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
    r.record(Kind::Page, [&] { return db.PageDone(p); });
    host.onQuickGetBlock = [](int32_t) { return int16_t(0); };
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
    r.record(Kind::Page, [&] { return db.PageDone(p); });
}

struct RoadCase {
    const char* name;
    void (*run)(Road&);
};
const RoadCase kRoads[] = {
    {"open and reuse pages", openAndReusePages},
    {"register and first-read 1000 mixed tags", registerAndReadAThousandTags},
    {"write and read back", writeAndReadBack},
    {"poll updates in chunks of 400, cut the link", pollUpdatesAndCutTheLink},
    {"choices, prompts, detail and moves", choicesPromptsDetailAndMoves},
};

// ---- judging answers ----

bool isFailureText(const BStr& text) {
    return (!text.empty() && text[0] == u'%') || text.rfind(u"SetDetail - Invalid input", 0) == 0;
}

bool isNumber(const BStr& text) { return !text.empty() && (text[0] == u'-' || (text[0] >= u'0' && text[0] <= u'9')); }
long number(const BStr& text) { return std::stol(toUtf8(text)); }

bool startsWith(const BStr& text, const BStr& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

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
        case Kind::Page:
            if (t == u"page" || (isNumber(t) && number(t) < 0) || (isNumber(t) && number(t) > 0)) return {};
            break;
        case Kind::Handle:
            if (isNumber(t)) {
                long v = number(t);
                if ((v >= 1 && v <= 1200) || v == -1 || v == -2 || v == -4 || v == -5) return {};
            }
            break;
        case Kind::Value:
            if (isFailureText(t) || possibleValue(t, got.handle)) return {};
            break;
        case Kind::Update:
            if (isNumber(t) && number(t) <= 1201) return {};  // a handle, 0, or a failure code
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

void PrintTo(const RoadCase& road, std::ostream* os) { *os << road.name; }

class FaultInjection : public ::testing::TestWithParam<RoadCase> {};

TEST_P(FaultInjection, EveryHostCallFailingInEveryWay) {
    const RoadCase& road = GetParam();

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
            for (int64_t k = 1; k <= calls; ++k) {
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
    std::printf("[ roads    ] %s: %lld host calls, %lld injected runs\n", road.name,
                static_cast<long long>(calls), static_cast<long long>(runs));
}

INSTANTIATE_TEST_SUITE_P(PageRoads, FaultInjection, ::testing::ValuesIn(kRoads),
                         [](const ::testing::TestParamInfo<RoadCase>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name;
                         });

}  // namespace
}  // namespace vantry::testing
