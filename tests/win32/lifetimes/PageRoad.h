// One operator page's road through a DBInterface object's virtual table, against the
// simulated host: open (or reuse) a page, register a few loops' tags, read them all twice
// (the second time from the cache), write a set point, step a mode's choice, poll for
// updates, release the page.
//
// With the link cut part-way, the members still answer (a failure form or a failed HRESULT
// with error info); with the link up, every answer must be the clean one, and each that is
// not becomes a line in `faults`.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Vantry_h.h"

namespace vantry::lifetimes {

struct RoadOutcome {
    int calls = 0;          // member calls made
    int failedCalls = 0;    // of which returned a failed HRESULT
    int pagesClosed = 0;    // pages closed because a poll found the link broken
    std::vector<std::string> faults;  // unclean answers while the link was up
    bool clean() const { return faults.empty(); }
};

class PageRoad {
public:
    static constexpr const wchar_t* kConnect = L"plant=demo;loops=40;seed=7;scan=100";

    explicit PageRoad(int loops);  // 1 to 40 loops, five tags each

    int steps() const;
    int tagCount() const { return static_cast<int>(tags_.size()); }

    // Runs the road on `db` (connected with DBConnect(kConnect) already). `beforeStep` runs
    // ahead of each step with its number (0 based), so a caller can cut the link there;
    // `linkUp` says whether the answers must be clean at that point.
    RoadOutcome run(_DBInterface* db, const std::function<void(int step)>& beforeStep,
                    const std::function<bool()>& linkUp) const;
    RoadOutcome run(_DBInterface* db) const;

private:
    struct Tag {
        std::wstring name;
        short use;  // 1 text, 2 number
    };
    std::vector<Tag> tags_;
};

// Connects a new object the way a page's first line does; false when the call fails.
bool connect(_DBInterface* db);

std::string join(const std::vector<std::string>& lines);

}  // namespace vantry::lifetimes
