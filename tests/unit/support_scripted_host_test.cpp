// The scripted host records each call's arguments under the names the one entry list gives
// them: a test that checks an argument by name reads the argument it means.
#include <gtest/gtest.h>

#include "support/ScriptedHost.h"

namespace vantry::testing {
namespace {

TEST(ScriptedHostRecords, NameOnlyArgumentsOfTheEntryList) {
    EXPECT_EQ(recordNamesOutsideTheEntryList(), std::vector<std::string>{});
}

}  // namespace
}  // namespace vantry::testing
