/*
 * Turns Wine's debug output into the list of events reported. take() reads the whole file again,
 * parses only the text past offset_, then moves offset_ to the end of what it read. A ReportEventW
 * header line starts an event, and the eventlog lines after it supply its strings.
 */
#include "EventCapture.h"

#include <cstdio>
#include <cstdlib>
#include <windows.h>

#include <algorithm>
#include <sstream>

#include "ComClientKit.h"
#include "platform/win32/WinHandles.h"

namespace vantry::testing {
namespace {

// The whole file; Wine holds it open for writing meanwhile.
std::string fileText(const std::string& path) {
    HANDLE opened = ::CreateFileW(comkit::windowsPath(path.c_str()).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
    std::string text;
    if (opened == INVALID_HANDLE_VALUE) return text;
    win32::UniqueHandle file(opened);
    char chunk[4096];
    DWORD read = 0;
    while (::ReadFile(file.get(), chunk, sizeof chunk, &read, nullptr) && read > 0)
        text.append(chunk, read);
    return text;
}

// `L"..."` as printed: the characters between the quotes, escapes kept.
std::string quoted(const std::string& line) {
    const size_t open = line.find("L\"");
    const size_t close = line.rfind('"');
    // L"" has its closing quote at open + 1 and gives an empty string; in L"ab" the quotes are at
    // 1 and 4, so substr(2, 2) gives ab.
    if (open == std::string::npos || close <= open + 1) return std::string();
    return line.substr(open + 2, close - open - 2);
}

}  // namespace

EventCapture::EventCapture() {
    const char* path = std::getenv("VANTRY_EVENT_CAPTURE");
    path_ = path ? path : "";
    offset_ = path_.empty() ? 0 : fileText(path_).size();
}

std::vector<ReportedEvent> EventCapture::take() {
    std::vector<ReportedEvent> events;
    if (path_.empty()) return events;
    const std::string text = fileText(path_);
    // substr throws when its start lies past the end, so the offset is capped in case the file is
    // now shorter.
    std::istringstream lines(text.substr(std::min(offset_, text.size())));
    offset_ = text.size();
    for (std::string line; std::getline(lines, line);) {
        // "fixme:advapi:ReportEventW (handle,type,category,0xID,...)": an event begins.
        if (line.find("fixme:advapi:ReportEventW") != std::string::npos) {
            // The searches stop at the commas before type, category and ID in turn. strtoul then
            // starts at the ID's own 0x and stops at the next comma.
            const size_t id = line.find(",0x", line.find(",0x", line.find(',') + 1) + 1);
            events.push_back(ReportedEvent{
                static_cast<uint32_t>(std::strtoul(line.c_str() + id + 1, nullptr, 16)), {}});
        } else if (line.find("eventlog:ReportEventW") != std::string::npos && !events.empty()) {
            events.back().strings.push_back(quoted(line));
        }
    }
    return events;
}

}  // namespace vantry::testing
