// An object of the core on a scripted host, brought to the stage a case needs before the
// member call it looks at; shared by the suites that walk every buffer a host call fills.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

#include "support/TestPlatform.h"

namespace vantry::testing {

// What a case needs before the member call that reaches its entry point.
enum class Stage {
    Fresh,       // no page yet; a connect string and a user are set
    Registered,  // page 0 holds three tags (ASCII, real, ASCII) without host handles
    Created,     // the same tags created, their values cached
    Uncached,    // created, with the value cache emptied: reads go to the host one by one
};

struct StagedObject {
    TestPlatform env;
    ScriptedHost& host = *env.host;
    std::unique_ptr<DBInterface> db = std::make_unique<DBInterface>(env.platform());

    void reach(Stage stage) {
        db->DBConnect(u"plant=demo");
        db->BeUser(u"PLANT", u"operator");
        if (stage == Stage::Fresh) return;
        ASSERT_EQ(db->NewPage(), 0);
        for (int16_t use : std::initializer_list<int16_t>{1, 2, 1})
            ASSERT_GT(db->AddTagName(u"FIC101.PV", 0, use, 0), 0);
        if (stage == Stage::Registered) return;
        ASSERT_EQ(db->GetTag(1, 0), u"A1");
        if (stage == Stage::Created) return;
        int16_t p = 0;
        db->ClearDBBuf(p);
    }
};

}  // namespace vantry::testing
