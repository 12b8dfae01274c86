// Objects on many threads at once, each thread with objects of its own as the apartment
// model has it, all against the one simulated host through the real loader. Run under
// ThreadSanitizer in the native-tsan tree; the answers are checked in every tree.
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <thread>

#include "directory_road.h"
#include "hostsim.h"
#include "page_roads.h"
#include "web_site_road.h"

namespace vantry::threads {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kRunFor = std::chrono::seconds(3);
constexpr long kMostRounds = 200;

void runThread(int thread, Clock::time_point until, SharedSite& site, RoadLog& log) {
    log.thread = thread;
    ThreadRoads roads(thread, log);
    // At least one whole round, however slow the tree; then rounds until time is up.
    for (log.round = 0; log.round < kMostRounds && (log.round == 0 || Clock::now() < until); ++log.round) {
        roads.openAndReusePages();
        roads.readAPage();
        roads.writeAndReadBack();
        roads.pollAcrossALinkCut(thread % 2 == 1);  // half the threads cut their own links
        roads.displays();
        directoryRoad(thread, log);
        webSiteRoad(thread, log, site);
    }
}

TEST(ObjectsOnManyThreads, EveryThreadGetsItsOwnAnswersFromTheSharedHost) {
    hostsim_reset();
    hostsim_instant_sleep(1);
    ASSERT_EQ(hostsim_set_node_limit(kThreads * 6 + 8), 0);  // six pages a thread at most

    SharedSite site;
    std::vector<RoadLog> logs(kThreads);
    std::vector<std::thread> threads;
    const auto started = Clock::now();
    for (int t = 0; t < kThreads; ++t) 
        threads.emplace_back(runThread, t, started + kRunFor, std::ref(site), std::ref(logs[static_cast<size_t>(t)]));
    for (auto& thread : threads) thread.join();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);

    long writes = 0, moves = 0, rounds = 0;
    for (const RoadLog& log : logs) {
        SCOPED_TRACE("thread " + std::to_string(log.thread));
        EXPECT_EQ(log.problemCount, 0);
        for (const std::string& problem : log.problems) ADD_FAILURE() << problem;
        // Every road ran to its end in every round.
        const char* polling = log.thread % 2 == 1 ? "link cut" : "poll";
        for (const char* road : {"pages", "read", "write", polling, "displays", "directory", "web site"}) {
            auto runs = log.runs.find(road);
            EXPECT_EQ(runs == log.runs.end() ? 0 : runs->second, log.round) << road;
        }
        writes += log.writes;
        moves += log.moves;
        rounds += log.round;
    }
    // The host counted, under its lock, exactly the calls that the threads made.
    EXPECT_EQ(hostsim_call_count("hcputas"), writes);
    EXPECT_EQ(hostsim_call_count("hcdmove"), moves);
    // Every page of every destroyed object was ended; every saved visitor went back.
    EXPECT_EQ(hostsim_nodes_in_use(), 0);
    EXPECT_EQ(site.security->OpenTokens(), 0u);
    EXPECT_EQ(site.metabase->LiveObjects(), 0);
    std::cout << kThreads << " threads, " << rounds << " rounds in " << took.count() << " ms, "
              << hostsim_call_count("GetNodeNdx") << " connections, " << writes << " writes\n";
    hostsim_reset();
}

}  // namespace
}  // namespace vantry::threads
