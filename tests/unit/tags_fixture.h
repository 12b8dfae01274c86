// A page on a DBInterface over the scripted host, for the tag suites. The page's node is 3,
// as in the examples of the failure texts.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/DBInterface.h"
#include "core/PageTable.h"
#include "support/ScriptedHost.h"
#include "support/TestPlatform.h"

namespace vantry {

class TagPageTest : public ::testing::Test {
protected:
    static constexpr int32_t kNode = 3;

    // A new object over a new scripted host, with page 0 connected.
    void SetUp() override {
        db.reset();
        tp = testing::TestPlatform{};
        tp.host->nextNode = kNode;
        db = std::make_unique<DBInterface>(tp.platform());
        page = db->NewPage();
        ASSERT_EQ(page, 0);
        host().clearCalls();
    }

    testing::ScriptedHost& host() { return *tp.host; }
    Page& state() { return DBInterfaceProbe::mutablePages(*db)[page]; }
    PageTable& table() { return DBInterfaceProbe::mutablePages(*db); }

    // Registers one tag per use code, named T1, T2, ...; returns the last handle. The host
    // calls of registration are not kept.
    int16_t addTags(const std::vector<int16_t>& uses) {
        int16_t h = 0;
        for (int16_t use : uses) {
            h = db->AddTagName(ascii("T" + std::to_string(state().tags.count() + 1)), 0, use, page);
            EXPECT_GT(h, 0);
        }
        host().clearCalls();
        return h;
    }
    int16_t addTags(int count, int16_t use) { return addTags(std::vector<int16_t>(static_cast<size_t>(count), use)); }

    // Registers the tags and creates their handles with a first read; clears the call log.
    void createTags(const std::vector<int16_t>& uses) {
        addTags(uses);
        db->GetTag(1, page);
        host().clearCalls();
    }

    testing::TestPlatform tp;
    std::unique_ptr<DBInterface> db;
    int16_t page = -1;
};

}  // namespace vantry
