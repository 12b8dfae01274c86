// The guarded link's trace: nothing is described while the switch is off; on, each call has
// its line with the arguments as the library left them, the status or the error it raised.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "automation/AutomationError.h"
#include "hostlink/GuardedHostLink.h"
#include "support/ScriptedHost.h"

namespace vantry {
namespace {

struct Line {
    std::string entry;
    int32_t node;
    std::string arguments;
    int16_t status;
    std::string raised;
};

struct RecordingTrace : HostCallTrace {
    using HostCallTrace::setOn;
    int64_t nowMicroseconds() const override { return ++clock; }
    void hostCall(const HostCallLine& line) noexcept override {
        lines.push_back(
            {line.entry, line.node, line.arguments, line.status, line.raised ? line.raised : ""});
    }
    void automationError(const char*, int32_t, const std::u16string&) noexcept override {}
    mutable int64_t clock = 0;
    std::vector<Line> lines;
};

TEST(HostCallTrace, OffCostsNoDescriptionAndOnWritesEachCall) {
    auto host = std::make_shared<testing::ScriptedHost>();
    auto trace = std::make_shared<RecordingTrace>();
    GuardedHostLink link(host, trace);
    int16_t count = 0;
    link.hchdele(&count, 3);
    EXPECT_TRUE(trace->lines.empty());
    EXPECT_EQ(0, trace->clock) << "the clock is read only while the trace is on";

    trace->setOn(true);
    char connect[] = "plant=demo;password=hunter2";
    char msg[141] = {};  // the library writes a connect message of up to 140 bytes
    int32_t mode = 0;
    int16_t msgLen = sizeof msg;
    link.hciintr(connect, 27, &mode, msg, &msgLen, 2);
    link.hctintr(5);
    host->beforeCall = [](std::string_view) {
        throw AutomationError(hresult::BridgeLost, ascii("The host bridge is gone"));
    };
    EXPECT_THROW(link.hctintr(6), AutomationError);

    ASSERT_EQ(3u, trace->lines.size());
    EXPECT_EQ("hciintr", trace->lines[0].entry);
    EXPECT_EQ(2, trace->lines[0].node);
    // Texts by their kind only; lengths and counts as the library left them.
    EXPECT_EQ("text,27," + std::to_string(mode) + ",text," + std::to_string(msgLen) + ",2",
              trace->lines[0].arguments);
    EXPECT_EQ("hctintr", trace->lines[1].entry);
    EXPECT_EQ("5", trace->lines[1].arguments);
    EXPECT_EQ("The host bridge is gone", trace->lines[2].raised);
    for (const Line& line : trace->lines)
        EXPECT_EQ(std::string::npos, line.arguments.find("hunter2"));

    trace->setOn(false);
    host->beforeCall = nullptr;
    link.hctintr(7);
    EXPECT_EQ(3u, trace->lines.size());
}

}  // namespace
}  // namespace vantry
