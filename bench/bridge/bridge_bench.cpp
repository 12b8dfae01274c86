// What a host call and a page's request cost: in a 32-bit process the host library is called
// in the process; in a 64-bit process every host call goes through the host bridge. The same
// program, built in each tree, measures each way on the simulated host, and prints one line
// per figure ("name value unit") that ./run bench sets side by side.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/DBInterface.h"
#include "platform/Platform.h"

namespace {

using Clock = std::chrono::steady_clock;

// A plant that scans once a minute holds still while it is measured; DESC values are the
// longest a value can be, 600 characters.
const char kConnect[] = "plant=demo;loops=60;scan=60000;desc=600";

double microsecondsSince(Clock::time_point start, int count) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / count;
}

struct Node {
    vantry::HostLink& host;
    int32_t node = 0;

    explicit Node(vantry::HostLink& link) : host(link) {
        node = host.GetNodeNdx();
        std::string connect = kConnect;
        int32_t mode = 81;
        char msg[141] = {};
        int16_t msgLen = 0;
        if (host.hciintr(connect.data(), static_cast<int32_t>(connect.size()), &mode, msg, &msgLen,
                         node) != 0)
            std::printf("FAIL: no connection\n");
    }
    ~Node() { host.hctintr(node); }

    // Creates handles 1, 2, ... for the DESC tags of the first `count` loops.
    void createDescriptions(int16_t count) {
        static const char* kinds[] = {"FIC", "TIC", "LIC", "PIC"};
        std::vector<unsigned char> ids(8 * static_cast<size_t>(count));
        std::vector<int16_t> uses(static_cast<size_t>(count), 1), extras(static_cast<size_t>(count), 0),
            statuses(static_cast<size_t>(count), 0);
        for (int16_t i = 0; i < count; ++i) {
            std::string name = std::string(kinds[i % 4]) + std::to_string(101 + i) + ".DESC";
            int16_t nameLen = static_cast<int16_t>(name.size());
            char msg[256] = {};
            int16_t msgLen = 0;
            host.hcnm2id(name.data(), &nameLen, msg, &msgLen, ids.data() + 8 * i, node);
        }
        int16_t detail = 1, created = count, problems = 0;
        std::string text = "ABCDEFG";
        int32_t textLen = 7;
        char msg[256] = {};
        host.hchcrea(&detail, &created, ids.data(), uses.data(), extras.data(), text.data(), &textLen,
                     msg, &problems, statuses.data(), node);
    }

    // One hcgetas of one handle: the characters it returned.
    int readText(int16_t handle) {
        int16_t count = 1, status = 0, returned = 0, length = 0;
        int32_t bufSize = 600;
        char values[601];
        host.hcgetas(&count, &bufSize, &handle, &status, &returned, values, &length, node);
        return returned == 1 ? length : -1;
    }
};

void hostCalls(vantry::HostLink& host, const char* way) {
    Node n(host);
    n.createDescriptions(34);
    constexpr int kCalls = 20000;
    for (int i = 0; i < 200; ++i) host.ClearWaitTime(n.node);
    auto start = Clock::now();
    for (int i = 0; i < kCalls; ++i) host.ClearWaitTime(n.node);
    std::printf("%s_small_call %.2f us\n", way, microsecondsSince(start, kCalls));

    constexpr int kReads = 5000;
    if (n.readText(1) != 600) std::printf("FAIL: a DESC value is not 600 characters\n");
    start = Clock::now();
    for (int i = 0; i < kReads; ++i) n.readText(1);
    std::printf("%s_text_read_600 %.2f us\n", way, microsecondsSince(start, kReads));

    // A page's whole text buffer, 20 000 characters: 34 values of 600, one call each.
    constexpr int kRounds = 300;
    start = Clock::now();
    int chars = 0;
    for (int r = 0; r < kRounds; ++r)
        for (int16_t h = 1; h <= 34; ++h) chars += n.readText(h);
    if (chars != kRounds * 34 * 600) std::printf("FAIL: short text reads\n");
    std::printf("%s_text_read_20400 %.2f us\n", way, microsecondsSince(start, kRounds));
}

// One request of a server page: a page, 50 tags registered and read, the page done.
void pageRequests(const char* way) {
    vantry::DBInterface db;
    db.DBConnect(vantry::ascii(kConnect));
    static const char16_t* kinds[] = {u"FIC", u"TIC", u"LIC", u"PIC"};
    static const char16_t* fields[] = {u".PV", u".SP", u".OP", u".MODE", u".DESC"};
    std::vector<vantry::BStr> names;
    for (int i = 0; names.size() < 50; ++i)
        for (const char16_t* field : fields)
            names.push_back(kinds[i % 4] + vantry::decimal(101 + i) + field);
    auto request = [&] {
        const int16_t page = db.NewPage();
        for (size_t t = 0; t < names.size(); ++t) {
            const bool text = names[t].find(u".PV") == vantry::BStr::npos &&
                              names[t].find(u".SP") == vantry::BStr::npos &&
                              names[t].find(u".OP") == vantry::BStr::npos;
            db.AddTagName(names[t], 1, text ? 1 : 2, page);
        }
        for (int16_t h = 1; h <= 50; ++h)
            if (db.GetTag(h, page).substr(0, 1) == u"%") std::printf("FAIL: a read failed\n");
        db.PageDone(page);
    };
    for (int i = 0; i < 20; ++i) request();
    constexpr int kRequests = 500;
    const auto start = Clock::now();
    for (int i = 0; i < kRequests; ++i) request();
    std::printf("%s_page_request_50_tags %.1f us\n", way, microsecondsSince(start, kRequests));
}

}  // namespace

int main() {
    const char* way = sizeof(void*) == 8 ? "bridged64" : "direct32";
    vantry::Platform platform = vantry::defaultPlatform();
    try {
        hostCalls(*platform.host, way);
        pageRequests(way);
    } catch (const vantry::AutomationError& e) {
        std::printf("FAIL: %s\n", e.what());
        return 1;
    }
    return 0;
}
