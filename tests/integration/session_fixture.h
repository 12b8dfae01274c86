// A page session of the real component over the simulated host, loaded the way the
// component loads its host library. The simulator starts fresh, its clock frozen and its
// HSleep instant, so every test sees the same plant and waits cost nothing.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/DBInterface.h"
#include "hostsim.h"

namespace vantry::integration {

struct PageTag {
    std::string name;
    int16_t use;
};

class PageSessionTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Connects a page of `db` with `options`; the test fails when no page comes.
    int16_t openPage(const std::string& options = "plant=demo;loops=12");
    // Registers the tags on the page, expecting handles 1, 2, 3, ... in order.
    void registerTags(int16_t page, const std::vector<PageTag>& tags);

    std::unique_ptr<DBInterface> db = std::make_unique<DBInterface>();
};

// What a second, independent client of the same plant reads: the C entry points directly.
class DirectReader {
public:
    explicit DirectReader(const std::string& options);
    ~DirectReader();
    std::string text(const std::string& name);
    double number(const std::string& name);

private:
    int16_t handleOf(const std::string& name);
    int32_t node_;
    int16_t handles_ = 0;
};

std::string narrow(const BStr& text);

}  // namespace vantry::integration
