/*
 * Puts the library into a known state around each test and wraps the C calls so that tests can
 * work with strings and vectors. The helpers build on each other: connect takes a node and goes
 * through tryConnect, while createNamed resolves names through lookup and hands the identifiers to
 * create. Text that the host writes lands in a GuardedBuffer, whose guard bytes are checked after
 * the call. Failed checks inside helpers are recorded without stopping the test, so a helper still
 * returns what it got.
 */
#include "hostsim_fixture.h"

#include <algorithm>

namespace hostsim::testing {

namespace {
constexpr size_t kGuard = 16;
// Differs from the default fill of '\0', so a terminating NUL written one byte too far is noticed.
constexpr char kGuardByte = 0x5A;
}  // namespace

// The whole vector starts as guard bytes and the front is then overwritten with the fill. Size 5
// gives 21 bytes: 0 to 4 for the caller, 5 to 20 as guard.
GuardedBuffer::GuardedBuffer(size_t size, char fill) : size_(size), bytes_(size + kGuard, kGuardByte) {
    std::fill_n(bytes_.begin(), size, fill);
}

// The length comes from the library under test, so it is clamped: a negative one gives an empty
// string and one beyond the size stops before the guard bytes.
std::string GuardedBuffer::text(int length) const {
    return std::string(bytes_.data(), std::min<size_t>(static_cast<size_t>(std::max(length, 0)), size_));
}

bool GuardedBuffer::guardIntact() const {
    return std::all_of(bytes_.begin() + static_cast<std::ptrdiff_t>(size_), bytes_.end(), [](char c) { return c == kGuardByte; });
}

// The reset has to come first, since it sets the clock running and makes HSleep sleep again.
void HostSimTest::SetUp() {
    hostsim_reset();
    hostsim_freeze_clock(1);
    hostsim_instant_sleep(1);
}

void HostSimTest::TearDown() { hostsim_reset(); }

int16_t HostSimTest::tryConnect(int32_t node, const std::string& options, std::string* message) {
    std::string copy = options;
    int32_t mode = 81;
    int16_t msgLen = 0;
    GuardedBuffer msg(140);
    int16_t status = hciintr(copy.data(), static_cast<int32_t>(copy.size()), &mode, msg.data(), &msgLen, node);
    EXPECT_TRUE(msg.guardIntact());
    // Checked separately because text() clamps the length and would hide a reported length that is
    // too large.
    EXPECT_LE(msgLen, 140);
    if (message) *message = msg.text(msgLen);
    return status;
}

int32_t HostSimTest::connect(const std::string& options) {
    int32_t node = GetNodeNdx();
    // An ASSERT macro returns without a value and so cannot be used in a function that returns
    // one.
    EXPECT_GT(node, 0);
    std::string message;
    EXPECT_EQ(tryConnect(node, options, &message), 0) << message;
    return node;
}

Lookup HostSimTest::lookup(int32_t node, const std::string& name) {
    Lookup result;
    result.spelled = name;
    int16_t nameLen = static_cast<int16_t>(name.size()), msgLen = 0;
    GuardedBuffer msg(255);
    // The name is folded to upper case in place, so the result's own string serves as the buffer.
    result.status = hcnm2id(result.spelled.data(), &nameLen, msg.data(), &msgLen, result.id.data(), node);
    EXPECT_TRUE(msg.guardIntact());
    result.message = msg.text(msgLen);
    return result;
}

TagId HostSimTest::resolve(int32_t node, const std::string& name) {
    Lookup found = lookup(node, name);
    EXPECT_EQ(found.status, 0) << name;
    // Status 0 alone proves nothing here, because an unknown name gives it too. The empty message
    // is what shows that the name resolved.
    EXPECT_EQ(found.message, "") << name;
    return found.id;
}

int16_t HostSimTest::create(int32_t node, const std::vector<TagId>& ids) {
    std::vector<int16_t> uses(ids.size(), 1), extras(ids.size(), 0), statuses(1201, 0);
    int16_t problems = 0, detail = 0;
    int32_t textLen = 7;
    GuardedBuffer msg(255);
    // The count goes in as the number offered and comes back as the number taken: 450 identifiers
    // go as 400 and then 50. An empty list makes no call.
    for (size_t done = 0; done < ids.size();) {
        char text[] = "ABCDEFG";
        int16_t count = static_cast<int16_t>(std::min<size_t>(ids.size() - done, 400));
        int16_t status = hchcrea(&detail, &count, const_cast<unsigned char*>(ids[done].data()), &uses[done],
                                 &extras[done], text, &textLen, msg.data(), &problems, statuses.data(), node);
        EXPECT_EQ(status, 0);
        // A call that takes nothing would leave the position unchanged and loop for ever.
        if (status != 0 || count < 1) break;
        done += static_cast<size_t>(count);
    }
    EXPECT_TRUE(msg.guardIntact());
    return problems;
}

void HostSimTest::createNamed(int32_t node, const std::vector<std::string>& names) {
    std::vector<TagId> ids;
    // All names are resolved before a handle is made, so handle numbers follow the order of the
    // list.
    for (const auto& name : names) ids.push_back(resolve(node, name));
    EXPECT_EQ(create(node, ids), 0);
}

std::string HostSimTest::text(int32_t node, int16_t handle) {
    int16_t count = 1, status = 0, returned = 0, length = 0;
    // As large as the longest description a connect string can ask for, so one value fits whole.
    int32_t bufSize = 600;
    GuardedBuffer values(600);
    int16_t result = hcgetas(&count, &bufSize, &handle, &status, &returned, values.data(), &length, node);
    EXPECT_EQ(result, 0) << "handle " << handle;
    EXPECT_EQ(returned, 1);
    EXPECT_TRUE(values.guardIntact());
    return values.text(length);
}

// A value that the tag refuses still has status 0 and puts its reason in err, so callers have to
// look at both.
Write HostSimTest::put(int32_t node, int16_t handle, const std::string& value, int16_t subHandle) {
    Write result;
    std::string copy = value;
    int32_t valueLen = static_cast<int32_t>(copy.size());
    int16_t errLen = 0, replyLen = 0;
    GuardedBuffer err(120), reply(120);
    result.status = hcputas(&handle, &subHandle, copy.data(), &valueLen, err.data(), &errLen,
                            reply.data(), &replyLen, node);
    EXPECT_TRUE(err.guardIntact() && reply.guardIntact());
    result.err = err.text(errLen);
    result.reply = reply.text(replyLen);
    return result;
}

std::vector<int16_t> HostSimTest::updates(int32_t node, int16_t maxCount) {
    std::vector<int16_t> handles(1201, 0), scratch(1201, 0);
    int16_t count = 0;
    EXPECT_EQ(hcqupdt(&maxCount, &count, handles.data(), scratch.data(), node), 0);
    // The vectors are larger than the answer and are cut to the delivered count. A negative count
    // is raised to 0 first, as it would turn into a huge size.
    handles.resize(static_cast<size_t>(std::max<int16_t>(count, 0)));
    return handles;
}

std::string HostSimTest::lastMessage() {
    GuardedBuffer msg(1000);
    int16_t msgLen = 0;
    EXPECT_EQ(GetLastComMsg(msg.data(), &msgLen), 0);
    EXPECT_TRUE(msg.guardIntact());
    return msg.text(msgLen);
}

}  // namespace hostsim::testing
