// Updates: changes signalled per node, delivered in chunks, the link cut, many threads.
#include <algorithm>
#include <set>
#include <thread>
#include <vector>

#include "hostsim_fixture.h"

namespace hostsim::testing {
namespace {

using UpdatesTest = HostSimTest;

// Both ends are included, so range(1, 4) gives 1, 2, 3, 4; a `last` below `first` gives an empty
// list. `last` must stay below 32767, where the counter would wrap and never pass it.
std::vector<int16_t> range(int16_t first, int16_t last) {
    std::vector<int16_t> handles;
    for (int16_t h = first; h <= last; ++h) handles.push_back(h);
    return handles;
}

TEST_F(UpdatesTest, NothingChangesWhileTheClockStands) {
    int32_t node = connect();
    createNamed(node, {"FIC101.PV", "TIC102.PV", "LIC103.PV"});
    // Creating handles does not count as a change: the signal is still 0 straight after it.
    EXPECT_EQ(WaitDone(node), 0);
    EXPECT_TRUE(updates(node).empty());
}

TEST_F(UpdatesTest, MeasuredValuesMoveAsTheClockRuns) {
    int32_t node = connect("loops=8");
    std::vector<std::string> names;
    for (const char* loop : {"FIC101", "TIC102", "LIC103", "PIC104", "FIC105", "TIC106", "LIC107", "PIC108"})
        names.push_back(std::string(loop) + ".PV");
    // Handles follow the order of the names, so the eight measured values are 1 to 8 and this
    // description is 9.
    names.push_back("FIC101.DESC");
    createNamed(node, names);
    std::vector<std::string> before;
    for (int16_t h = 1; h <= 8; ++h) before.push_back(text(node, h));

    hostsim_step_clock(10000);
    EXPECT_EQ(WaitDone(node), 1);
    std::vector<int16_t> changed = updates(node);
    // An empty delivery would let the loop below pass without checking anything.
    ASSERT_FALSE(changed.empty());
    // A handle delivered twice would make the set smaller than the list.
    EXPECT_EQ(std::set<int16_t>(changed.begin(), changed.end()).size(), changed.size());
    for (int16_t h : changed) {
        // Must stop the test rather than just record a failure: handle 9 would index before[8],
        // past the eight saved texts.
        ASSERT_TRUE(h >= 1 && h <= 8) << h;  // the description never changes by itself
        EXPECT_NE(text(node, h), before[static_cast<size_t>(h - 1)]) << h;
    }
    // Taking the delivery is enough to end the signal; no ClearWaitDone is needed.
    EXPECT_EQ(WaitDone(node), 0);
}

TEST_F(UpdatesTest, DeliversAtMostMaxCountAndKeepsTheSignalWhileMoreWait) {
    int32_t node = connect();
    // A thousand handles on one tag, so the single write through handle 1 changes them all and the
    // chunks come out as 400, 400 and 200.
    std::vector<TagId> ids(1000, resolve(node, "FIC101.SP"));
    ASSERT_EQ(create(node, ids), 0);
    ASSERT_EQ(put(node, 1, "77").err, "");

    EXPECT_EQ(WaitDone(node), 1);
    EXPECT_EQ(updates(node, 400), range(1, 400));
    // Clearing succeeds but does not hide the 600 handles still waiting: the signal reads 1 again
    // at once.
    EXPECT_EQ(ClearWaitDone(node), 0);
    EXPECT_EQ(WaitDone(node), 1);
    EXPECT_EQ(updates(node, 400), range(401, 800));
    EXPECT_EQ(WaitDone(node), 1);
    EXPECT_EQ(updates(node, 400), range(801, 1000));
    EXPECT_EQ(ClearWaitDone(node), 0);
    EXPECT_EQ(WaitDone(node), 0);

    // A maximum of zero is refused with a status, not answered with an empty delivery.
    int16_t none = 0, count = 0, handles[4];
    EXPECT_EQ(hcqupdt(&none, &count, handles, nullptr, node), HOSTSIM_BAD_ARGUMENT);
}

TEST_F(UpdatesTest, GoesOnWhereTheLastDeliveryStoppedSoNoHandleStarves) {
    int32_t node = connect();
    ASSERT_EQ(create(node, std::vector<TagId>(10, resolve(node, "FIC101.SP"))), 0);
    put(node, 1, "10");
    EXPECT_EQ(updates(node, 4), range(1, 4));
    put(node, 1, "11");  // every handle changed again
    EXPECT_EQ(updates(node, 4), range(5, 8));
    // The second write marked all ten again, so delivery runs from 9 to the end and wraps to 1 and
    // 2. Starting from 1 each time would have returned 1 to 4 again and left 5 to 10 waiting.
    EXPECT_EQ(updates(node, 4), (std::vector<int16_t>{9, 10, 1, 2}));
}

TEST_F(UpdatesTest, AWriteSignalsEveryNodeOfThatPlantOnly) {
    // Equal connection strings share a plant; the different loop count gives `other` one of its
    // own, where the same tag name is a different value.
    int32_t writer = connect("loops=8"), watcher = connect("loops=8"), other = connect("loops=9");
    createNamed(writer, {"FIC101.SP"});
    // The tag is handle 2 here and handle 1 at the writer, which shows that updates carry the
    // receiving node's own numbering.
    createNamed(watcher, {"TIC102.SP", "FIC101.SP"});
    createNamed(other, {"FIC101.SP"});
    EXPECT_EQ(put(writer, 1, "33.3").err, "");
    EXPECT_EQ(updates(writer), std::vector<int16_t>{1});
    EXPECT_EQ(updates(watcher), std::vector<int16_t>{2});
    EXPECT_EQ(text(watcher, 2), "33.3");
    EXPECT_EQ(WaitDone(other), 0);
}

TEST_F(UpdatesTest, ACutLinkIsReportedAndChangesArriveOnceItIsBack) {
    // The order matters: the message expected below names node 1, the first one connected.
    int32_t node = connect(), writer = connect();
    createNamed(node, {"FIC101.SP"});
    createNamed(writer, {"FIC101.SP"});
    EXPECT_EQ(quick_get_block(node), 0);

    ASSERT_EQ(hostsim_cut_link(node), 0);
    EXPECT_GT(quick_get_block(node), 0);
    EXPECT_EQ(put(writer, 1, "44").err, "");
    // The change made during the cut is held back without a signal, and shows only after the link
    // is restored.
    EXPECT_EQ(WaitDone(node), 0);
    int16_t maxCount = 400, count = 0, handles[400];
    EXPECT_EQ(hcqupdt(&maxCount, &count, handles, nullptr, node), HOSTSIM_LINK_DOWN);
    EXPECT_EQ(put(node, 1, "1").status, HOSTSIM_LINK_DOWN);
    EXPECT_EQ(lastMessage(), "hcputas: the link of node 1 is down");

    ASSERT_EQ(hostsim_restore_link(node), 0);
    EXPECT_EQ(quick_get_block(node), 0);
    EXPECT_EQ(WaitDone(node), 1);
    EXPECT_EQ(updates(node), std::vector<int16_t>{1});
    // The text is the other node's 44, so the refused write of 1 left nothing behind.
    EXPECT_EQ(text(node, 1), "44.0");

    EXPECT_EQ(hostsim_cut_link(node), 0);
    EXPECT_EQ(hctintr(node), 0);  // ending needs no link
    // The node has ended, so there is no longer a link to cut.
    EXPECT_EQ(hostsim_cut_link(node), -1);
}

TEST_F(UpdatesTest, ThreadsWorkingOnTheirOwnNodesDoNotDisturbEachOther) {
    hostsim_freeze_clock(0);
    constexpr size_t kThreads = 6;
    std::vector<int32_t> nodes;
    for (size_t t = 0; t < kThreads; ++t) {
        nodes.push_back(connect("loops=12;scan=100"));
        // The first and last names are the same tag, so a write through handle 1 must also show at
        // handle 3, and a delivery can never exceed three handles.
        createNamed(nodes.back(), {"FIC105.OP", "FIC101.PV", "FIC105.OP"});
    }
    // Sized before the threads start; each thread touches only its own element and the totals are
    // read after the joins, so no lock is needed.
    std::vector<int> failures(kThreads, 0);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i) {
                // Declared afresh in each round because the calls get their addresses; a count
                // left from one round cannot leak into the next.
                int16_t h = 1, sub = 0, errLen = 0, replyLen = 0;
                char value[] = "50.0", err[121], reply[121];
                int32_t valueLen = 4;
                if (hcputas(&h, &sub, value, &valueLen, err, &errLen, reply, &replyLen, nodes[t]) != 0 || errLen != 0)
                    ++failures[t];
                int16_t maxCount = 400, count = 0, handles[400];
                if (hcqupdt(&maxCount, &count, handles, nullptr, nodes[t]) != 0 || count > 3) ++failures[t];
                hostsim_step_clock(1);
            }
        });
    for (auto& thread : threads) thread.join();
    for (size_t t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
    EXPECT_EQ(text(nodes[0], 3), "50.0");
}

// Writes to different loops of one plant go side by side, each beside reads of every loop:
// each thread reads back exactly what it wrote to its own loop, and its writes tell the other
// nodes of a change.
TEST_F(UpdatesTest, WritesToDifferentLoopsEachReadBackTheirOwn) {
    constexpr size_t kThreads = 4;
    // Loops 5, 11, 17 and 23 are in MAN: their outputs take writes.
    const char* const outputs[kThreads] = {"FIC105.OP", "LIC111.OP", "FIC117.OP", "LIC123.OP"};
    std::vector<int32_t> nodes;
    for (size_t t = 0; t < kThreads; ++t) {
        nodes.push_back(connect("plant=demo;loops=24;seed=9"));
        // Handle 1 is the thread's own output, 2 the output that the next thread writes, 3 a value
        // that every thread reads.
        createNamed(nodes.back(), {outputs[t], outputs[(t + 1) % kThreads], "FIC101.PV"});
    }
    std::vector<std::string> problems(kThreads);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                // Values run from 10.0 to 89.0 and change on each round, so a stale read is
                // noticed: thread 1 starts at 10 + 200 % 80 = 50.0. The ".0" matches the form in
                // which the text is read back.
                const std::string value = std::to_string(10 + (t * 200 + static_cast<size_t>(i)) % 80) + ".0";
                Write written = put(nodes[t], 1, value);
                if (written.status != 0 || !written.err.empty()) problems[t] = "write refused: " + written.err;
                if (text(nodes[t], 1) != value) problems[t] = "read back " + text(nodes[t], 1) + " for " + value;
                // The result is ignored, since the neighbour may be changing it; the read is there
                // to overlap with that write.
                text(nodes[t], 2);  // the next thread's loop, as it writes
                text(nodes[t], 3);
            }
        });
    for (auto& thread : threads) thread.join();
    for (size_t t = 0; t < kThreads; ++t) EXPECT_EQ(problems[t], "") << outputs[t];
    // With the writers finished, both views must agree: the node before t holds t's output as
    // handle 2, and for t = 0 that is node 3.
    for (size_t t = 0; t < kThreads; ++t) EXPECT_EQ(text(nodes[(t + kThreads - 1) % kThreads], 2), text(nodes[t], 1));
}

}  // namespace
}  // namespace hostsim::testing
