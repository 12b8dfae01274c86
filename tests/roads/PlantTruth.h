// What the simulated plant holds, read through the simulator's own controls on a node of
// the test's (a second client of the plant, as a real one has others): every tag's value
// now, and every value each tag has had since the road began.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "automation/BStr.h"

namespace vantry::roads {

class PlantTruth {
public:
    PlantTruth(const std::string& connect, int loops);
    ~PlantTruth();
    PlantTruth(const PlantTruth&) = delete;
    PlantTruth& operator=(const PlantTruth&) = delete;

    const std::vector<std::string>& names() const { return names_; }
    bool isNumber(const std::string& name) const { return history_.at(name).number; }
    std::string now(const std::string& name) const { return now_.at(name); }

    // Reads every tag's value now; returns the tags whose value changed since the last look.
    std::set<std::string> look();

    // Whether the tag has had this value since the road began: as text (an ASCII read), or
    // as the text of its number (a real read).
    bool hadText(const std::string& name, const BStr& text) const;
    bool hadNumber(const std::string& name, const BStr& text) const;

private:
    struct History {
        bool number = false;
        std::set<BStr> texts;
        std::set<BStr> numbers;
    };

    int32_t node_ = 0;
    std::vector<std::string> names_;
    std::map<std::string, History> history_;
    std::map<std::string, std::string> now_;
};

// The n-th loop's name, as the simulator names them: FIC101, TIC102, LIC103, PIC104, ...
std::string loopName(int n);

}  // namespace vantry::roads
