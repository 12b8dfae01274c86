// What one thread saw on its roads: how often each road ran, the host calls it knows it
// caused, and every answer that was not the one expected. Written by its own thread only;
// the test reads it after the thread has been joined.
#pragma once

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace vantry::threads {

struct RoadLog {
    int thread = 0;
    std::map<std::string, long> runs;  // road name -> completed runs
    long writes = 0;                   // PutTag calls that reached hcputas
    long moves = 0;                    // MoveTags calls that reached hcdmove
    long problemCount = 0;
    std::vector<std::string> problems;  // the first few, with the road and the round

    std::string road;  // where the thread is now, for the problem texts
    long round = 0;

    void problem(const std::string& what) {
        if (++problemCount > kKeptProblems) return;
        std::ostringstream text;
        text << "thread " << thread << ", round " << round << ", " << road << ": " << what;
        problems.push_back(text.str());
    }

    bool expect(bool ok, const std::string& what) {
        if (!ok) problem(what);
        return ok;
    }

    template <typename A, typename E>
    bool expectEq(const A& actual, const E& expected, const std::string& what) {
        if (actual == expected) return true;
        std::ostringstream text;
        text << what << ": got '" << actual << "', expected '" << expected << "'";
        problem(text.str());
        return false;
    }

    static constexpr long kKeptProblems = 20;
};

}  // namespace vantry::threads
