// The transitions of a page's connection, each from every state: the ones a state allows
// lead where they say, every other is refused as a fault of the code (error 51), and a
// refusal changes nothing.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

#include "automation/AutomationError.h"
#include "model/PageConnection.h"

namespace vantry::testing {
namespace {

constexpr int32_t kNode = 7;
constexpr uint32_t kGeneration = 3;

PageConnection inState(LinkState s) {
    PageConnection c;
    if (s == LinkState::Closed) return c;
    c.take(kNode, kGeneration);
    if (s == LinkState::Open || s == LinkState::Cleaning) c.connected();
    if (s == LinkState::Cleaning) c.startCleaning();
    if (s == LinkState::Lost) c.lost();
    if (s == LinkState::Gone) c.gone();
    return c;
}

const char* name(LinkState s) {
    switch (s) {
        case LinkState::Closed: return "Closed";
        case LinkState::Opening: return "Opening";
        case LinkState::Open: return "Open";
        case LinkState::Cleaning: return "Cleaning";
        case LinkState::Lost: return "Lost";
        case LinkState::Gone: return "Gone";
    }
    return "?";
}

struct Transition {
    const char* name;
    std::function<void(PageConnection&)> call;
    // The state each of Closed, Opening, Open, Cleaning, Lost, Gone leads to; Refused where
    // the transition does not hold.
    std::array<int, 6> to;
};

constexpr int kRefused = -1;
constexpr int C = 0, Og = 1, O = 2, Cl = 3, L = 4, G = 5;

const Transition kTransitions[] = {
    {"take(node)",
     [](PageConnection& c) { c.take(kNode, kGeneration); },
     {Og, kRefused, kRefused, kRefused, kRefused, kRefused}},
    {"take(0)",
     [](PageConnection& c) { c.take(0, kGeneration); },
     {C, kRefused, kRefused, kRefused, kRefused, kRefused}},
    {"connected",
     [](PageConnection& c) { c.connected(); },
     {kRefused, O, kRefused, kRefused, kRefused, kRefused}},
    {"startCleaning",
     [](PageConnection& c) { c.startCleaning(); },
     {kRefused, kRefused, Cl, kRefused, kRefused, kRefused}},
    {"cleaned",
     [](PageConnection& c) { c.cleaned(); },
     {kRefused, kRefused, kRefused, O, kRefused, kRefused}},
    {"lost", [](PageConnection& c) { c.lost(); }, {kRefused, L, L, L, L, G}},
    {"gone", [](PageConnection& c) { c.gone(); }, {kRefused, G, G, G, G, G}},
    {"release", [](PageConnection& c) { (void)c.release(); }, {C, C, C, C, C, C}},
};

bool refused(const Transition& t, PageConnection& c) {
#ifdef NDEBUG
    try {
        t.call(c);
    } catch (const AutomationError& e) {
        EXPECT_EQ(e.code(), hresult::Unexpected);
        return true;
    }
    return false;
#else
    EXPECT_DEATH(t.call(c), "rule of the code");
    return true;
#endif
}

TEST(PageConnectionTest, EveryTransitionFromEveryState) {
    for (const Transition& t : kTransitions) {
        for (int from = 0; from < 6; ++from) {
            const auto state = static_cast<LinkState>(from);
            SCOPED_TRACE(std::string(t.name) + " from " + name(state));
            PageConnection c = inState(state);
            ASSERT_EQ(c.state(), state);
            const PageConnection before = c;
            if (t.to[static_cast<size_t>(from)] == kRefused) {
                EXPECT_TRUE(refused(t, c));
                EXPECT_TRUE(c == before) << "a refused transition changes nothing";
                continue;
            }
            t.call(c);
            const auto to = static_cast<LinkState>(t.to[static_cast<size_t>(from)]);
            EXPECT_EQ(c.state(), to);
            // A node exactly while the state says so: every state but Closed keeps it.
            EXPECT_EQ(c.node() != 0, to != LinkState::Closed);
        }
    }
}

TEST(PageConnectionTest, ReleaseHandsBackTheNodeOnce) {
    PageConnection c = inState(LinkState::Cleaning);
    EXPECT_EQ(c.release(), kNode);
    EXPECT_EQ(c.release(), 0);
}

}  // namespace
}  // namespace vantry::testing
