// The events this process reported, as Wine prints each ReportEventW call into the file the
// suite's runner sends Wine's debug output to (VANTRY_EVENT_CAPTURE).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vantry::testing {

struct ReportedEvent {
    uint32_t id = 0;
    std::vector<std::string> strings;  // as Wine prints them: ASCII, quotes and \n escaped
};

class EventCapture {
public:
    EventCapture();  // events from now on
    // The events reported since construction or the last call.
    std::vector<ReportedEvent> take();

private:
    std::string path_;
    size_t offset_ = 0;
};

}  // namespace vantry::testing
