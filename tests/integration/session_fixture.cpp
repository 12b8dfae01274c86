/*
 * Runs each page test against a newly reset simulator and offers a second way to read the same
 * plant without the component. A test calls openPage first and passes the page number it returns
 * to registerTags. DirectReader holds its own node from construction to destruction, and each text
 * or number call first adds a point to that node, then reads it by the new handle.
 */
#include "session_fixture.h"

#include "hostlink/hostlink.h"

namespace vantry::integration {

void PageSessionTest::SetUp() {
    hostsim_reset();
    hostsim_freeze_clock(1);
    hostsim_instant_sleep(1);
}

void PageSessionTest::TearDown() {
    db.reset();  // ends the pages before the simulator forgets them
    hostsim_reset();
}

int16_t PageSessionTest::openPage(const std::string& options) {
    db->DBConnect(ascii(options));
    int16_t page = db->NewPage();
    EXPECT_GE(page, 0) << narrow(db->GetLastErrMsg());
    return page;
}

void PageSessionTest::registerTags(int16_t page, const std::vector<PageTag>& tags) {
    // Handles start at 1 on a new page, so tags[0] must get handle 1. A failed ASSERT_EQ leaves
    // only this function; the calling test runs on.
    for (size_t i = 0; i < tags.size(); ++i)
        ASSERT_EQ(db->AddTagName(ascii(tags[i].name), 0, tags[i].use, page), static_cast<int16_t>(i + 1))
            << tags[i].name;
}

DirectReader::DirectReader(const std::string& options) : node_(GetNodeNdx()) {
    std::string connect = options;
    int32_t mode = 81;
    int16_t msgLen = 0;
    char msg[141] = {};
    EXPECT_EQ(hciintr(connect.data(), static_cast<int32_t>(connect.size()), &mode, msg, &msgLen, node_), 0);
}

DirectReader::~DirectReader() { hctintr(node_); }

int16_t DirectReader::handleOf(const std::string& name) {
    std::string copy = name;
    int16_t nameLen = static_cast<int16_t>(copy.size()), msgLen = 0;
    char msg[256] = {}, id[8] = {}, text[8] = "ABCDEFG";
    EXPECT_EQ(hcnm2id(copy.data(), &nameLen, msg, &msgLen, id, node_), 0);
    int16_t detail = 0, count = 1, use = 1, extra = 0, problems = 0, status = 0;
    int32_t textLen = 7;
    EXPECT_EQ(hchcrea(&detail, &count, id, &use, &extra, text, &textLen, msg, &problems, &status, node_), 0);
    // The handle is counted here, not read back from hchcrea: the first point is 1, the next 2,
    // even for a repeated name.
    return ++handles_;
}

std::string DirectReader::text(const std::string& name) {
    int16_t handle = handleOf(name), count = 1, status = 0, returned = 0, length = 0;
    int32_t bufSize = 600;
    char values[601] = {};
    EXPECT_EQ(hcgetas(&count, &bufSize, &handle, &status, &returned, values, &length, node_), 0);
    return std::string(values, static_cast<size_t>(length));
}

double DirectReader::number(const std::string& name) {
    int16_t handle = handleOf(name), count = 1;
    double value = 0;
    EXPECT_EQ(hcgetre(&count, &handle, &value, node_), 0);
    return value;
}

std::string narrow(const BStr& text) { return toUtf8(text); }

}  // namespace vantry::integration
