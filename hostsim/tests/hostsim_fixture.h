// A fixture for the simulated host's tests: a fresh library state with the clock frozen and
// HSleep instant, and small helpers that make the C calls the way a page's library user does.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "hostlink/hostlink.h"
#include "hostsim.h"

namespace hostsim::testing {

using TagId = std::array<unsigned char, 8>;

// A caller's buffer of `size` characters followed by guard bytes that the library must
// never touch.
class GuardedBuffer {
public:
    explicit GuardedBuffer(size_t size, char fill = '\0');
    char* data() { return bytes_.data(); }
    std::string text(int length) const;  // the first `length` characters
    bool guardIntact() const;

private:
    size_t size_;
    std::vector<char> bytes_;
};

struct Lookup {
    int16_t status = 0;
    std::string spelled;  // the name as the library left it
    std::string message;  // empty when the name resolved
    TagId id{};
};

struct Write {
    int16_t status = 0;
    std::string err, reply;
};

class HostSimTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A node connected with `options`; the test fails when the connection is refused.
    int32_t connect(const std::string& options = "plant=demo;loops=8");
    int16_t tryConnect(int32_t node, const std::string& options, std::string* message = nullptr);

    Lookup lookup(int32_t node, const std::string& name);
    TagId resolve(int32_t node, const std::string& name);  // the test fails when it does not resolve
    // Creates handles for `ids` in calls of at most 400; returns the problem count.
    int16_t create(int32_t node, const std::vector<TagId>& ids);
    // Resolves the names and creates their handles, numbered on from the node's last handle.
    void createNamed(int32_t node, const std::vector<std::string>& names);

    std::string text(int32_t node, int16_t handle);   // single hcgetas; the test fails on a status
    Write put(int32_t node, int16_t handle, const std::string& value, int16_t subHandle = 0);
    std::vector<int16_t> updates(int32_t node, int16_t maxCount = 400);  // one hcqupdt
    std::string lastMessage();
};

}  // namespace hostsim::testing
