// The page roads that one thread runs, each on DBInterface objects of its own made with the
// default platform, so every host call goes through the real loader to the simulated host.
// Threads share one plant but each writes, moves and cuts only what is its own: its own
// loops of the shared plant, its own private plant, the nodes of its own pages. That keeps
// every answer predictable while all threads hit the same host at once.
#pragma once

#include <string>
#include <vector>

#include "core/DBInterface.h"
#include "road_log.h"

namespace vantry::threads {

constexpr int kThreads = 8;
constexpr int kLoopsPerThread = 6;  // thread t owns loops 6t to 6t + 5 of the shared plant
// Loop 6t is in AUTO, 6t + 4 in MAN and of the same kind: the one takes set points, the
// other takes moves from it.
const std::string& sharedPlant();

class ThreadRoads {
public:
    ThreadRoads(int thread, RoadLog& log);

    void openAndReusePages();   // reuse, reconnect, a full page table, objects left open
    void readAPage();           // 500 tags of mixed uses on a private plant, from one bulk read
    void writeAndReadBack();    // set points of the thread's own loop, refusals, reading back
    void pollAcrossALinkCut(bool cutLink);  // with a cut: of the thread's own node, then restored
    void displays();            // choices, prompts, detail, moves, as a user of its own

private:
    struct Tag {
        std::string name;
        int16_t use;
    };

    int16_t openPage(DBInterface& db, const std::string& options);  // -1: logged
    bool registerTags(DBInterface& db, int16_t page, const std::vector<Tag>& tags);
    bool expectValue(DBInterface& db, int16_t page, int16_t handle);  // not a '%' answer
    // Takes changed handles until none is left; true when `wanted` was among them.
    bool drainUpdates(DBInterface& db, int16_t page, int16_t tagCount, int16_t wanted = 0);
    int32_t nodeOf(DBInterface& db, int16_t page, int16_t handles);  // 0: logged

    std::string ownLoop() const;       // loop 6t: AUTO, takes set points
    std::string moveTarget() const;    // loop 6t + 4: MAN, same kind
    void start(const char* road);
    void finish();

    int thread_;
    RoadLog& log_;
};

std::string loopName(int loop);
std::string narrow(const BStr& text);

}  // namespace vantry::threads
