// The component where no host library can be found: every call that needs it raises the
// automation error, and the object stays usable.
#include <gtest/gtest.h>

#include "core/DBInterface.h"

namespace vantry {
namespace {

TEST(MissingHostLibrary, EveryHostCallRaisesFileNotFoundAndIsTriedAgain) {
    DBInterface db;
    db.DBConnect(u"plant=demo");
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            db.NewPage();
            FAIL() << "there is no host library to load";
        } catch (const AutomationError& e) {
            EXPECT_EQ(e.code(), hresult::FileNotFound);
            // Under Windows the text goes on to name the folders searched.
            EXPECT_EQ(e.description().rfind(u"File not found: hostlink", 0), 0u) << toUtf8(e.description());
        }
    }
    EXPECT_THROW(db.LastComMsg(), AutomationError);
    EXPECT_EQ(db.Test(), u"Functional test verified.");
    EXPECT_EQ(db.ConnectString(), u"plant=demo");
}

}  // namespace
}  // namespace vantry
