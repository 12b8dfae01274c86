/*
 * Checks how NextUpdateNoWait and GetNextUpdate turn the host's change notices into tag handles,
 * one per call. A poll asks the host for changes, queues the delivered handles on the page and
 * fetches the changed values into the cache that GetTag reads. While the queue holds entries,
 * further calls are served from it without touching the host. GetNextUpdate repeats the poll on a
 * quiet page, pumping events and pausing after each round. The tests script the host through
 * pendingUpdates, the handlers in on and the beforeCall hook, and clear the recorded calls before
 * the stretch whose traffic they judge.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "tags_fixture.h"

namespace vantry {
namespace {

using TagUpdates = TagPageTest;
using testing::NamedInts;
using Member = int16_t (DBInterface::*)(int16_t);

// Rules that hold for both calls are tested by looping over this table, so a change to one that is
// not made to the other shows up.
const Member kBothMembers[] = {&DBInterface::NextUpdateNoWait, &DBInterface::GetNextUpdate};

// The host calls of a poll that finds nothing new. hcqupdt is missing because it follows only when
// WaitDone reports a change.
const std::vector<std::string> kQuietPoll = {"ClearWaitTime", "quick_get_block", "SetWaitTime",
                                             "WaitDone"};

TEST_F(TagUpdates, PageFailingTheInUseCheckGivesZeroAndKeepsItsCounter) {
    createTags({1});
    // The counter starts above 0 so that a reset would be seen. A refused page number must not
    // count as use of page 0.
    testing::setIdleTicks(state(), 5);
    for (Member m : kBothMembers)
        for (int16_t p : std::initializer_list<int16_t>{-1, 1, 6}) EXPECT_EQ((db.get()->*m)(p), 0);
    EXPECT_TRUE(host().calls.empty());
    EXPECT_EQ(state().link.idleTicks(), 5);
}

TEST_F(TagUpdates, PageWithoutHostHandlesGivesZeroWithoutPolling) {
    // These tags are registered but have no host handles yet, so there is nothing to poll for. The
    // call still counts as use of the page and resets its idle counter.
    addTags(3, 1);
    for (Member m : kBothMembers) {
        testing::setIdleTicks(state(), 5);
        EXPECT_EQ((db.get()->*m)(page), 0);
        EXPECT_EQ(state().link.idleTicks(), 0);
    }
    EXPECT_TRUE(host().calls.empty());
    // GetNextUpdate returns at once here instead of entering its wait, which would pump events.
    EXPECT_EQ(tp.events->pumps, 0);
}

TEST_F(TagUpdates, WaitingEntriesAreHandedOutWithoutHostCalls) {
    createTags(std::vector<int16_t>(9, 1));
    for (Member m : kBothMembers) {
        const UpdateQueue& q = state().updates;
        testing::queueUpdates(state(), {4, 7, 9});
        for (int16_t h : std::initializer_list<int16_t>{4, 7, 9}) EXPECT_EQ((db.get()->*m)(page), h);
        EXPECT_EQ(q.count(), 0);
        // Handing out the last entry sets the position back to 0 along with the count, rather than
        // leaving it behind the three entries read.
        EXPECT_EQ(q.position(), 0);
    }
    EXPECT_TRUE(host().calls.empty());
}

TEST_F(TagUpdates, PollFetchesChangedValuesIntoTheCache) {
    std::vector<int16_t> uses(10, 1);
    uses[8] = 2;     // handle 9 is a real tag
    uses[2] = 4096;  // handle 3 a sum tag
    createTags(uses);
    host().asciiValue = [](int16_t h) { return "B" + std::to_string(h); };
    host().realValue = [](int16_t h) { return h + 0.25; };
    host().pendingUpdates = {5, 9, 3};

    // The poll returns the first delivered handle and leaves 9 and 3 queued. The changed tags are
    // split by use: 5 goes to hcgetas, 9 to hcgetre and the sum tag 3 to neither.
    EXPECT_EQ(db->NextUpdateNoWait(page), 5);
    EXPECT_EQ(host().entries(),
              (std::vector<std::string>{"ClearWaitTime", "quick_get_block", "SetWaitTime",
                                        "WaitDone", "hcqupdt", "ClearWaitDone", "hcgetas",
                                        "hcgetre"}));
    for (const auto& c : host().calls) EXPECT_EQ(c.node, kNode) << c.entry;
    EXPECT_EQ(host().last("hcqupdt").ins(), (NamedInts{{"maxCount", 400}, {"count", 0}}));
    // The library writes straight into the queue's own array, so the handles are already in place
    // if a later step of the poll fails.
    EXPECT_EQ(host().last("hcqupdt").address("handles"), state().updates.entries().data());
    EXPECT_EQ(host().last("hcgetas").handles, std::vector<int16_t>{5});
    EXPECT_EQ(host().last("hcgetre").handles, std::vector<int16_t>{9});

    host().clearCalls();
    EXPECT_EQ(db->NextUpdateNoWait(page), 9);
    EXPECT_EQ(db->NextUpdateNoWait(page), 3);  // handed out, though no value was fetched
    EXPECT_EQ(db->GetTag(5, page), u"B5");
    EXPECT_EQ(db->GetTag(9, page), u"9.25");
    EXPECT_EQ(db->GetTag(3, page), u"SUM USE OK");
    EXPECT_TRUE(host().calls.empty());
    // A tag that did not change is read from the host, not from an older cache entry.
    EXPECT_EQ(db->GetTag(1, page), u"B1");
    EXPECT_EQ(host().entries(), std::vector<std::string>{"hcgetas"});
}

TEST_F(TagUpdates, RealFetchServesOnlyWhatTheLibraryFilled) {
    createTags({2, 2});  // both values cached: 1.5 and 2.5
    host().realValue = [](int16_t h) { return h + 10.0; };
    // The library fills the first changed value only and lowers the count it was given.
    host().on.hcgetre = [&](int16_t* count, int16_t* handles, double* values, int32_t) {
        values[0] = host().realValue(handles[0]);
        if (*count > 1) *count = 1;
        return int16_t(0);
    };
    // The delivery order puts tag 2 first in the fetch, so the handler gives it 2 + 10 = 12 and
    // drops tag 1 by lowering the count from 2 to 1.
    host().pendingUpdates = {2, 1};
    EXPECT_EQ(db->NextUpdateNoWait(page), 2);
    EXPECT_EQ(state().cache.realCount(), 1);
    EXPECT_EQ(db->GetTag(2, page), u"12");
    host().clearCalls();
    // Tag 1's position was left alone (it still holds tag 2's old value): read it afresh.
    EXPECT_EQ(db->GetTag(1, page), u"11");
    EXPECT_EQ(host().entries(), std::vector<std::string>{"hcgetre"});

    // A library that raises the count cannot make the list longer.
    host().on.hcgetre = [](int16_t* count, int16_t*, double* values, int32_t) {
        values[0] = 7;
        *count = 900;
        return int16_t(0);
    };
    host().pendingUpdates = {1};
    EXPECT_EQ(db->NextUpdateNoWait(page), 1);
    // One value was asked for, so the 900 is held to 1 and positions that were never filled are
    // not served.
    EXPECT_EQ(state().cache.realCount(), 1);
}

// What hcqupdt delivers, as the library sets it, and what the page makes of it.
struct DeliveryCase {
    const char* name;
    std::vector<int16_t> handles;  // written to the list
    int16_t count;                 // the count as the library sets it
    // Whether the poll goes on to call ClearWaitDone. It does after 399 handles but not after 400
    // or more, when the list is full.
    bool clearWaitDone;
    // A lone 0 means that the poll found no usable handle and left the queue empty.
    std::vector<int16_t> handedOut;  // the poll's result, then the queue
};
std::vector<DeliveryCase> deliveryCases() {
    std::vector<int16_t> first400, first401;
    // Handles 1 to 400 go to the first list and 401 alone to the second, which is completed from
    // the front below. Handle 401 must then be missing from what is handed out.
    for (int16_t h = 1; h <= 401; ++h) (h <= 400 ? first400 : first401).push_back(h);
    first401.insert(first401.begin(), first400.begin(), first400.end());
    std::vector<int16_t> first399(first400.begin(), first400.end() - 1);
    // Table handles run from 1 to 1201, and the rest are dropped with the order kept: 0, 3, -2,
    // 1202, 6, 32767, 1201 becomes 3, 6, 1201. A negative count is taken as no delivery, even
    // though 4 and 5 were written to the list.
    const DeliveryCase cases[] = {
        {"399 handles", first399, 399, true, first399},
        {"400 handles", first400, 400, false, first400},
        {"a count above 400", first401, 401, false, first400},
        {"a negative count", {4, 5}, -1, true, {0}},
        {"no handle", {4}, 0, true, {0}},
        {"handles outside the table", {0, 3, -2, 1202, 6, 32767, 1201}, 7, true, {3, 6, 1201}},
        {"only handles outside the table", {0, 0, -1}, 3, true, {0}},
    };
    return {std::begin(cases), std::end(cases)};
}

class DeliveredHandlesAndCounts
    : public TagUpdates, public ::testing::WithParamInterface<DeliveryCase> {};

TEST_P(DeliveredHandlesAndCounts, Holds) {
    const DeliveryCase& c = GetParam();
    SCOPED_TRACE(c.name);
    // Sum tags have no values to fetch, so a delivery of any size involves the queue alone.
    createTags(std::vector<int16_t>(1200, 4096));
    // The handler below delivers without pendingUpdates, so the signal is raised by hand. Without
    // it the poll would end as a quiet one and never reach hcqupdt.
    host().updateSignal = true;
    host().on.hcqupdt = [&](int16_t*, int16_t* count, int16_t* handles, int16_t*, int32_t) {
        std::copy(c.handles.begin(), c.handles.end(), handles);
        *count = c.count;
        return int16_t(0);
    };
    // The braces make the poll's result the first element; parentheses would take it as the size
    // of the vector.
    std::vector<int16_t> got{db->NextUpdateNoWait(page)};
    EXPECT_EQ(host().count("ClearWaitDone"), c.clearWaitDone ? 1u : 0u);
    host().clearCalls();
    while (state().updates.count() > 0) got.push_back(db->NextUpdateNoWait(page));
    EXPECT_EQ(got, c.handedOut);
    EXPECT_EQ(host().count("hcqupdt"), 0u);
}

INSTANTIATE_TEST_SUITE_P(TagUpdates, DeliveredHandlesAndCounts,
                         ::testing::ValuesIn(deliveryCases()));

TEST_F(TagUpdates, FaultAfterTheDeliveryLeavesOnlyTableHandlesQueued) {
    createTags(std::vector<int16_t>(9, 1));
    host().updateSignal = true;
    host().on.hcqupdt = [](int16_t*, int16_t* count, int16_t* handles, int16_t*, int32_t) {
        const int16_t delivered[] = {0, 3, 9999, 6};
        std::copy(std::begin(delivered), std::end(delivered), handles);
        *count = 4;
        return int16_t(0);
    };
    host().beforeCall = [](std::string_view entry) {
        // The fault strikes after hcqupdt has written its list but before the poll returns.
        // Handles outside the table must therefore be removed before ClearWaitDone is called, or 0
        // and 9999 would still be queued for the calls that follow.
        if (entry == "ClearWaitDone") throw AutomationError(static_cast<HResult>(0x800A01C5), u"no such entry point");
    };
    EXPECT_THROW(db->NextUpdateNoWait(page), AutomationError);
    host().beforeCall = nullptr;
    host().on.hcqupdt = nullptr;
    host().updateSignal = false;
    host().clearCalls();
    EXPECT_EQ(db->NextUpdateNoWait(page), 3);
    EXPECT_EQ(db->NextUpdateNoWait(page), 6);
    EXPECT_EQ(state().updates.count(), 0);
    EXPECT_TRUE(host().calls.empty());  // both came from the queue
}

struct PollFailureCase {
    const char* name;
    // What each entry returns during the failing poll, with 0 for success: quick_get_block,
    // hcqupdt, hcgetas and hcgetre, in the order the poll calls them.
    int16_t block, updtStatus, asciiStatus, realStatus;
    // A status of 5 comes back as -5 and one of -3 as it is, so the result is below zero either
    // way.
    int16_t result;
    // Whether values are left in the cache. ASCII values are fetched before real ones, so a
    // failing hcgetre leaves the ASCII list usable, while a failing hcgetas leaves both empty.
    bool asciiKept, realKept;
};
std::vector<PollFailureCase> pollFailureCases() {
    const PollFailureCase cases[] = {
        {"link problem", 1, 0, 0, 0, -1, false, false},
        {"hcqupdt status", 0, 5, 0, 0, -5, false, false},
        {"ASCII fetch status", 0, 0, 6, 0, -6, false, false},
        {"real fetch status", 0, 0, 0, 8, -8, true, false},
        // Negated, a negative status would read as a changed handle.
        {"negative hcqupdt status", 0, -3, 0, 0, -3, false, false},
    };
    return {std::begin(cases), std::end(cases)};
}

class FailuresRefillTheQueueWithEveryHandle
    : public TagUpdates, public ::testing::WithParamInterface<PollFailureCase> {};

TEST_P(FailuresRefillTheQueueWithEveryHandle, Holds) {
    const PollFailureCase& c = GetParam();
    SCOPED_TRACE(c.name);
    createTags({1, 2, 1, 2});
    host().pendingUpdates = {1, 2, 3};
    bool failing = true;  // only the poll fails
    host().on.quick_get_block = [&](int32_t) { return failing ? c.block : int16_t(0); };
    // The capture copies the current handler before the assignment replaces it. The wrapper can so
    // do the normal delivery and change only the status, which makes the failure arrive with the
    // handles already written.
    host().on.hcqupdt = [&, inner = host().on.hcqupdt](int16_t* m, int16_t* n, int16_t* h,
                                                     int16_t* s, int32_t node) {
        int16_t status = inner(m, n, h, s, node);
        return failing ? c.updtStatus : status;
    };
    host().on.hcgetas = [&, inner = host().on.hcgetas](int16_t* a, int32_t* b, int16_t* h,
                                                     int16_t* s, int16_t* r, char* v,
                                                     int16_t* l, int32_t node) {
        int16_t status = inner(a, b, h, s, r, v, l, node);
        return failing ? c.asciiStatus : status;
    };
    host().on.hcgetre = [&, inner = host().on.hcgetre](int16_t* n, int16_t* h, double* v,
                                                     int32_t node) {
        int16_t status = inner(n, h, v, node);
        return failing ? c.realStatus : status;
    };

    EXPECT_EQ(db->NextUpdateNoWait(page), c.result);
    // A link problem closes the link, whereas a bad status from one of the later entries leaves it
    // open.
    EXPECT_EQ(state().link.isOpen(), c.block <= 0);
    EXPECT_EQ(state().cache.asciiCount() > 0, c.asciiKept);
    EXPECT_EQ(state().cache.realCount() > 0, c.realKept);
    if (c.block > 0) {
        EXPECT_EQ(host().entries(),
                  (std::vector<std::string>{"ClearWaitTime", "quick_get_block", "SetWaitTime"}));
    }

    failing = false;
    host().clearCalls();
    // Tag 4 had not changed and is handed out all the same: after a failure the queue is filled
    // from the page's own tags, not from the delivery of 1, 2 and 3. The calls after the failed
    // one go on from handle 2.
    for (int16_t h : std::initializer_list<int16_t>{2, 3, 4}) EXPECT_EQ(db->NextUpdateNoWait(page), h);
    EXPECT_TRUE(host().calls.empty());
    // Changed tags whose values were not fetched come by single reads.
    EXPECT_EQ(db->GetTag(2, page), u"2.5");
    EXPECT_EQ(host().count("hcgetre"), 1u);
}

INSTANTIATE_TEST_SUITE_P(TagUpdates, FailuresRefillTheQueueWithEveryHandle,
                         ::testing::ValuesIn(pollFailureCases()));

TEST_F(TagUpdates, GetNextUpdateOnAQuietPageWaitsTwentyPolls) {
    createTags({1});
    std::vector<size_t> pumpedAfter;
    // Noting how many host calls were made by each pump fixes its place between the poll and the
    // pause.
    tp.events->onPump = [&] { pumpedAfter.push_back(host().calls.size()); };
    EXPECT_EQ(db->GetNextUpdate(page), 0);

    std::vector<std::string> expected;
    // The last quiet poll is followed by a pause too, so there are as many pauses as polls.
    for (int i = 0; i < 20; ++i) {
        expected.insert(expected.end(), kQuietPoll.begin(), kQuietPoll.end());
        expected.push_back("HSleep");
    }
    EXPECT_EQ(host().entries(), expected);
    // Twenty pauses of 500 ms add up to ten seconds before the call gives up with 0.
    EXPECT_EQ(host().last("HSleep").ins(), (NamedInts{{"milliseconds", 500}}));
    ASSERT_EQ(pumpedAfter.size(), 20u);
    // A round makes five host calls, four for the poll and one for the pause. The pump of round i
    // thus sees 5 * i earlier calls plus its own four: 4, 9 and so on up to 99.
    for (size_t i = 0; i < 20; ++i) EXPECT_EQ(pumpedAfter[i], 5 * i + 4);  // events, then the pause
}

TEST_F(TagUpdates, GetNextUpdateReturnsWhatAPollBrings) {
    createTags({1, 1});
    int polls = 0;
    host().on.WaitDone = [&](int32_t) {
        // The change is planted inside WaitDone so that hcqupdt finds it within the same poll. Two
        // quiet rounds come before it, hence three polls but only two pauses and two pumps.
        if (++polls == 3) host().pendingUpdates = {2};
        return int16_t(host().pendingUpdates.empty() ? 0 : 1);
    };
    EXPECT_EQ(db->GetNextUpdate(page), 2);
    EXPECT_EQ(host().count("WaitDone"), 3u);
    EXPECT_EQ(host().count("HSleep"), 2u);
    EXPECT_EQ(tp.events->pumps, 2);

    host().clearCalls();
    host().on.quick_get_block = [](int32_t) { return int16_t(1); };
    EXPECT_EQ(db->GetNextUpdate(page), -1);  // a failure ends the wait at once
    EXPECT_EQ(host().count("HSleep"), 0u);
}

TEST_F(TagUpdates, WaitLetsTheIdleTimerCloseOtherPages) {
    createTags({1});
    ASSERT_EQ(db->NewPage(), 1);
    // Page 1 already stands at the limit, so a tick during the wait closes it.
    testing::setIdleTicks(table()[1], kIdleLimit);
    // The tick runs in the middle of GetNextUpdate for page 0, which has to carry on while the
    // page table changes around it.
    tp.events->onPump = [&] { tp.timers->tick(); };
    host().clearCalls();
    EXPECT_EQ(db->GetNextUpdate(page), 0);
    EXPECT_EQ(host().count("WaitDone"), 20u);
    EXPECT_EQ(table()[1].link.node(), 0);
    // Closing the last page of the table also lowers the count, while page 0 stays open through
    // all twenty rounds.
    EXPECT_EQ(table().count(), 1);
    EXPECT_EQ(state().link.node(), kNode);
}

// A page released meanwhile has nothing to report; one closed and trimmed meanwhile fails, as
// its next update call would.
struct WaitEndCase {
    const char* name;
    int16_t waitedPage;
    int16_t result;
};
std::vector<WaitEndCase> waitEndCases() {
    return {
        {"released", 0, 0},
        {"trimmed", 1, -1},
    };
}

class WaitEndsWhenThePageIsReleasedOrTrimmedMeanwhile
    : public TagUpdates, public ::testing::WithParamInterface<WaitEndCase> {};

TEST_P(WaitEndsWhenThePageIsReleasedOrTrimmedMeanwhile, Holds) {
    const WaitEndCase& c = GetParam();
    SCOPED_TRACE(c.name);
    createTags({1});
    ASSERT_EQ(db->NewPage(), 1);
    // Page 1 needs a tag with a host handle, which the read below brings about. Without one the
    // wait would return 0 before its first poll.
    db->AddTagName(u"X", 0, 1, 1);
    db->GetTag(1, 1);
    if (c.waitedPage == 1) {
        db->DBClose(1);  // still in the count, so still in use, until a tick trims it
        tp.events->onPump = [&] { tp.timers->tick(); };
    } else {
        tp.events->onPump = [&] { db->PageDone(0); };
    }
    host().clearCalls();
    EXPECT_EQ(db->GetNextUpdate(c.waitedPage), c.result);
    EXPECT_EQ(host().count("WaitDone"), 1u);
    // The page goes away during the pump, yet the pause still follows. The wait then ends without
    // a second poll.
    EXPECT_EQ(host().count("HSleep"), 1u);
}

INSTANTIATE_TEST_SUITE_P(TagUpdates, WaitEndsWhenThePageIsReleasedOrTrimmedMeanwhile,
                         ::testing::ValuesIn(waitEndCases()));

TEST_F(TagUpdates, NegativeLengthInAPollRaisesAndKeepsTheDeliveredHandles) {
    createTags({1, 2, 1});
    host().pendingUpdates = {1, 2, 3};
    host().on.hcgetas = [](int16_t* count, int32_t*, int16_t*, int16_t*, int16_t* returned, char*,
                          int16_t* lengths, int32_t) {
        // A length below zero cannot be stored as text, so the poll raises instead of returning a
        // code.
        for (int16_t i = 0; i < *count; ++i) lengths[i] = -1;
        *returned = *count;
        return int16_t(0);
    };
    EXPECT_THROW(db->NextUpdateNoWait(page), AutomationError);
    // Neither list may offer values after the raise, as the fetch was not completed.
    EXPECT_EQ(state().cache.asciiCount() + state().cache.realCount(), 0);
    host().clearCalls();
    // A failure code refills the queue with the page's tags, but a raise keeps the delivery. The
    // poll returned no handle, so 1 is still the first to come out.
    for (int16_t h : std::initializer_list<int16_t>{1, 2, 3}) EXPECT_EQ(db->NextUpdateNoWait(page), h);
    EXPECT_TRUE(host().calls.empty());
}

}  // namespace
}  // namespace vantry
