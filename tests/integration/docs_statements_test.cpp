// What the docs say of the component's answers, against the component over the simulated
// host: each statement is looked for in the docs (as written, whatever the line breaks) and
// then checked, so that a change of either shows here.
#include <fstream>
#include <regex>
#include <sstream>

#include "session_fixture.h"

namespace vantry::integration {
namespace {

// The file with every run of white space as one space.
std::string flowed(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream read;
    read << file.rdbuf();
    return std::regex_replace(read.str(), std::regex("\\s+"), " ");
}

std::string members() { return flowed(VANTRY_SOURCE_DIR "/docs/members.md"); }

class DocsStatements : public PageSessionTest {};

TEST_F(DocsStatements, ASecondDBCloseIsZeroAndReachesNoHost) {
    const std::string doc = members();
    EXPECT_NE(doc.find("0, and nothing goes to the host"), std::string::npos);
    EXPECT_NE(doc.find("a second `DBClose` 0"), std::string::npos);
    EXPECT_EQ(doc.find("a second `DBClose` the status"), std::string::npos);

    const int16_t page = openPage();
    registerTags(page, {{"FIC101.PV", 2}});
    db->GetTag(1, page);
    EXPECT_EQ(db->DBClose(page), 0);
    const long ends = hostsim_call_count("hctintr");
    EXPECT_EQ(db->DBClose(page), 0);
    EXPECT_EQ(hostsim_call_count("hctintr"), ends);
}

TEST_F(DocsStatements, CSLenStopsAt32767) {
    EXPECT_NE(members().find("at most 32767: a longer connect string answers 32767"),
              std::string::npos);
    db->DBConnect(BStr(40000, u'a'));
    EXPECT_EQ(db->CSLen(), 32767);
    db->DBConnect(BStr(32767, u'a'));
    EXPECT_EQ(db->CSLen(), 32767);
    db->DBConnect(u"plant=demo");
    EXPECT_EQ(db->CSLen(), 10);
}

// After a failed poll the page hands out its handles, all but the first, for reading again.
TEST_F(DocsStatements, AFailedPollHandsOutEveryHandleButTheFirst) {
    EXPECT_NE(members().find("hand out every handle of the page but the first (2, 3, ...)"),
              std::string::npos);
    const int16_t page = openPage();
    registerTags(page, {{"FIC101.PV", 2}, {"FIC101.SP", 2}, {"TIC102.PV", 2}});
    db->GetTag(1, page);
    ASSERT_EQ(hostsim_cut_link(1), 0);
    EXPECT_EQ(db->NextUpdateNoWait(page), -1);
    EXPECT_EQ(db->NextUpdateNoWait(page), 2);
    EXPECT_EQ(db->NextUpdateNoWait(page), 3);
    ASSERT_EQ(hostsim_restore_link(1), 0);
    EXPECT_EQ(db->NextUpdateNoWait(page), 0);
}

// A host that answers the fetch of the changed values with none: no progress, -32767, from
// either update member, and then the page's handles but the first.
TEST_F(DocsStatements, AFetchWithoutProgressIsMinus32767) {
    EXPECT_NE(
        members().find(
            "-32767 when the host's answer to the fetch of the changed values cannot be true"),
        std::string::npos);
    const int16_t page = openPage();
    registerTags(page, {{"FIC101.SP", 1}, {"TIC102.SP", 1}});
    db->GetTag(1, page);
    db->GetTag(2, page);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        db->PutTag(round == 0 ? u"55" : u"56", 1, page);
        ASSERT_EQ(hostsim_short_next("hcgetas", 0), 0);
        EXPECT_EQ(round == 0 ? db->NextUpdateNoWait(page) : db->GetNextUpdate(page), -32767);
        EXPECT_EQ(db->NextUpdateNoWait(page), 2);  // as after any failed poll
        EXPECT_EQ(db->NextUpdateNoWait(page), 0);
    }
}

// install.md's figure for a 64-bit page's first request includes the start of its bridge, and
// the stand-in it tells administrators to run pages with is the one the package ships.
TEST(DocsExamples, InstallGuideSaysWhatThePackageHas) {
    const std::string install = flowed(VANTRY_SOURCE_DIR "/docs/install.md");
    EXPECT_NE(
        install.find("the first host call of every new 64-bit process starts its host bridge"),
        std::string::npos);
    EXPECT_NE(install.find("the activation and the bridge's start included"), std::string::npos);
    EXPECT_NE(install.find("`docs\\examples\\page_standin.vbs` turns a server page"),
              std::string::npos);
    EXPECT_NE(install.find("cscript //nologo page_standin.vbs"), std::string::npos);
    EXPECT_FALSE(flowed(VANTRY_SOURCE_DIR "/examples/pages/page_standin.vbs").empty());
    const std::string package = flowed(VANTRY_SOURCE_DIR "/package/Vantry.wxs");
    EXPECT_NE(package.find("Name=\"page_standin.vbs\" Source=\"docs/examples/page_standin.vbs\""),
              std::string::npos);
}

// The connect string that README.md gives for the demo is the one the demo connects with.
TEST(DocsExamples, ReadmesConnectStringIsTheDemos) {
    const std::string readme = flowed(VANTRY_SOURCE_DIR "/README.md");
    std::smatch quoted;
    ASSERT_TRUE(
        std::regex_search(readme, quoted, std::regex("The demo's connect string is `([^`]*)`")));
    const std::string demo = flowed(VANTRY_SOURCE_DIR "/examples/live_page.vbs");
    EXPECT_NE(demo.find("connect = \"" + quoted[1].str() + "\""), std::string::npos) << quoted[1];
    const std::string cpp = flowed(VANTRY_SOURCE_DIR "/examples/live_page.cpp");
    EXPECT_NE(cpp.find("\"" + quoted[1].str() + "\""), std::string::npos) << quoted[1];
}

}  // namespace
}  // namespace vantry::integration
