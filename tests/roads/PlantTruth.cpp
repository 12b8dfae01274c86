/*
 * Reads the plant's tags through a node of its own and keeps the values they were seen to have, as
 * a reference for what pages answer. The constructor connects, lists the names and takes the first
 * look; later looks add to the history and report what changed. A value that comes and goes
 * between two looks is not recorded, so a look must follow whatever may change one.
 */
#include "PlantTruth.h"

#include <stdexcept>

#include "automation/TextConversion.h"
#include "hostlink/hostlink.h"
#include "hostsim.h"

namespace vantry::roads {

std::string loopName(int n) {
    static const char* const kPrefixes[] = {"FIC", "TIC", "LIC", "PIC"};
    return kPrefixes[n % 4] + std::to_string(101 + n);
}

PlantTruth::PlantTruth(const std::string& connect, int loops) : node_(GetNodeNdx()) {
    std::string copy = connect;
    int32_t mode = 81;
    char msg[141] = {};
    int16_t msgLen = 0;
    if (node_ <= 0) throw std::runtime_error("the test's own node could not connect to " + connect);
    if (hciintr(copy.data(), static_cast<int32_t>(copy.size()), &mode, msg, &msgLen, node_) != 0) {
        hctintr(node_);  // the destructor does not run for an object never made
        throw std::runtime_error("the test's own node could not connect to " + connect);
    }
    // registerTags in PageRoad.cpp relies on this order: .DESC is the fifth of each loop, at index
    // 5 * loop + 4.
    for (int loop = 0; loop < loops; ++loop)
        for (const char* field : {".PV", ".SP", ".OP", ".MODE", ".DESC"})
            names_.push_back(loopName(loop) + field);
    look();
}

PlantTruth::~PlantTruth() { hctintr(node_); }

std::set<std::string> PlantTruth::look() {
    std::set<std::string> changed;
    for (const std::string& name : names_) {
        char text[700] = {};
        double number = 0;
        int kind = hostsim_tag_value(node_, name.c_str(), text, sizeof text, &number);
        if (kind < 0) throw std::runtime_error("the plant has no tag " + name);
        History& history = history_[name];
        history.number = kind == 1;
        history.texts.insert(fromCodePage(text, std::char_traits<char>::length(text)));
        if (history.number) history.numbers.insert(doubleToText(number));
        // The first look finds no earlier text and so reports no change.
        auto known = now_.find(name);
        if (known != now_.end() && known->second != text) changed.insert(name);
        now_[name] = text;
    }
    return changed;
}

bool PlantTruth::hadText(const std::string& name, const BStr& text) const {
    return history_.at(name).texts.count(text) > 0;
}

bool PlantTruth::hadNumber(const std::string& name, const BStr& text) const {
    return history_.at(name).numbers.count(text) > 0;
}

}  // namespace vantry::roads
