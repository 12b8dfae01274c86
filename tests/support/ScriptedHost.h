// A scripted host library for tests: records every call with its arguments and buffers, and
// answers as the test sets it. The default answers are those of a small healthy host.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "hostlink/HostLink.h"
#include "model/TagTable.h"

namespace vantry::testing {

// Scalar arguments by parameter name.
using NamedInts = std::map<std::string, int32_t>;

struct HostCall {
    std::string entry;                // entry point name
    int32_t node = 0;                 // the node argument (0 for the node-less entry points)
    std::vector<int32_t> ints;        // scalar arguments as handed in, in parameter order
    std::vector<int32_t> intsOut;     // the same scalars after the call
    std::vector<std::string> buffers; // every text/buffer argument as handed in, in order
    std::vector<const void*> bufferAddresses;  // where those buffers were, then other lists
    std::vector<int16_t> handles;     // hcgetas/hcgetre handles in, hchcrea uses, hcqupdt out
    std::vector<TagIdBlock> ids;      // hchcrea identifiers, hcdmove pair
    uint32_t generation = 0;          // the incarnation the caller held the call to (0: any)

    // The recording by the entry point's parameter names: a scalar as handed in and as the
    // library left it, a text or buffer as handed in, and where a buffer or list was. An
    // unknown name throws std::logic_error.
    int32_t in(std::string_view parameter) const;
    int32_t out(std::string_view parameter) const;
    const std::string& buffer(std::string_view parameter) const;
    const void* address(std::string_view parameter) const;
    // Every named scalar as handed in: compared whole, a scalar left out or added shows.
    NamedInts ins() const;
};

class ScriptedHost : public HostLink {
public:
    ScriptedHost();

    // ---- what the test reads ----
    std::vector<HostCall> calls;
    size_t count(std::string_view entry) const;
    std::vector<std::string> entries() const;  // entry names, in call order
    const HostCall& last(std::string_view entry) const;
    void clearCalls() {
        calls.clear();
        totals.clear();
        totalCalls = 0;
    }
    // Off: calls are only counted (totals, totalCalls), for long runs and benchmarks.
    bool keepCalls = true;
    std::map<std::string, size_t, std::less<>> totals;  // calls per entry point
    size_t totalCalls = 0;

    // ---- the default host's state ----
    int16_t nextNode = 1;                           // GetNodeNdx hands out 1, 2, 3, ...
    int32_t nextTagId = 1;                          // hcnm2id writes 1, 2, 3, ... (LE, 8 bytes)
    std::string lastComMsg;                         // GetLastComMsg's text
    std::function<std::string(int16_t)> asciiValue; // value of an ASCII handle: "A<h>"
    std::function<double(int16_t)> realValue;       // value of a real handle: h + 0.5
    std::deque<int16_t> pendingUpdates;             // hcqupdt delivers from here
    bool updateSignal = false;                      // WaitDone's answer (set while updates wait)
    uint32_t incarnation = 0;  // generation(): a test raises it as a restarted library would

    // ---- answers: replace any of these ----
    // One per entry point, with its parameters: on.hcnm2id, on.hchcrea and so on.
    struct Answers {
#define VANTRY_SCRIPTED_ANSWER(name, params, args, node) std::function<int16_t params> name;
        VANTRY_HOST_ENTRIES(VANTRY_SCRIPTED_ANSWER)
#undef VANTRY_SCRIPTED_ANSWER
    } on;

    // Called before every entry point with its name; a test may throw from it (for example an
    // AutomationError, as a missing library would).
    std::function<void(std::string_view)> beforeCall;
    // Called after the answer of every entry point that takes a buffer, with its record (kept
    // calls only): a test may write where the buffers were, as a faulty library would.
    std::function<void(const HostCall&)> afterCall;

    // ---- HostLink ----
    VANTRY_HOST_ENTRIES(VANTRY_HOST_OVERRIDE)
    uint32_t generation() override { return incarnation; }
    uint32_t expectGeneration(uint32_t generation) override {
        const uint32_t before = expected;
        expected = generation;
        return before;
    }
    uint32_t expected = 0;  // what the caller holds the calls to now

private:
    HostCall& record(std::string_view entry, int32_t node);
    int16_t answered(const HostCall& call, int16_t status);  // runs afterCall, gives the status
    HostCall scratch_;
};

// The names of the scripted host's records that are no argument of their entry point in the
// one entry list (HostLinkEntries.h): none, while the two agree.
std::vector<std::string> recordNamesOutsideTheEntryList();

// Writes `text` into a library buffer of `size` and sets the length, as a library would.
void writeText(char* buffer, size_t size, int16_t* length, std::string_view text);

}  // namespace vantry::testing
