// Registering, reading and writing tags on a page, over the simulator.
#include <cstdlib>
#include <set>

#include "session_fixture.h"

namespace vantry::integration {
namespace {

// Loop numbers start at 101 while the prefix cycles every four loops, so loop 0 is FIC101, loop 5
// is TIC106 and loop 239 is PIC340.
std::string loopName(int loop) {
    static const char* const prefixes[] = {"FIC", "TIC", "LIC", "PIC"};
    return prefixes[loop % 4] + std::to_string(101 + loop);
}

using TagDataTest = PageSessionTest;

TEST_F(TagDataTest, AFullPageOf1200TagsReadsEveryValueFromOneBulkFetch) {
    // The page and the DirectReader below get the same options, seed included, so both see the
    // same plant and their values can be compared one by one.
    const std::string options = "plant=demo;loops=240;seed=11";
    int16_t page = openPage(options);
    std::vector<PageTag> tags;
    for (int loop = 0; loop < 240; ++loop)
        for (const char* field : {".PV", ".SP", ".OP"}) tags.push_back({loopName(loop) + field, 2});
    for (int loop = 0; loop < 240; ++loop)
        for (const char* field : {".MODE", ".DESC"}) tags.push_back({loopName(loop) + field, 1});
    registerTags(page, tags);
    // The plant knows this name, so the refusal comes from the full page and is not the -2 given
    // for an unknown tag.
    EXPECT_EQ(db->AddTagName(u"FIC101.PV", 0, 2, page), -4);  // the page is full

    // This first read fetches the values of the whole page, which is why the call counts are
    // checked after a single GetTag. A leading '%' would mark an error text.
    EXPECT_NE(narrow(db->GetTag(1, page)).front(), '%');
    EXPECT_EQ(hostsim_call_count("hchcrea"), 3);  // 400 handles a call
    EXPECT_EQ(hostsim_call_count("hcgetre"), 1);  // 720 real values at once
    EXPECT_GE(hostsim_call_count("hcgetas"), 5);  // 480 text values, at most 100 a call
    // Every later value comes from the cache.
    long reads = hostsim_call_count("hcgetas") + hostsim_call_count("hcgetre");
    std::vector<std::string> values;
    for (size_t i = 0; i < tags.size(); ++i) values.push_back(narrow(db->GetTag(static_cast<int16_t>(i + 1), page)));
    EXPECT_EQ(hostsim_call_count("hcgetas") + hostsim_call_count("hcgetre"), reads);

    // Opened only after the read counts were compared, since this client calls the host itself and
    // would add to them.
    DirectReader plant(options);
    for (size_t i = 0; i < tags.size(); ++i) {
        SCOPED_TRACE(tags[i].name);
        const std::string& value = values[i];
        if (tags[i].use == 2)
            EXPECT_DOUBLE_EQ(std::strtod(value.c_str(), nullptr), plant.number(tags[i].name)) << value;
        else
            EXPECT_EQ(value, plant.text(tags[i].name));
    }
}

TEST_F(TagDataTest, NamesAreFoldedToUpperCaseAndAnUnknownOneIsRefused) {
    int16_t page = openPage();
    EXPECT_EQ(db->AddTagName(u"fic101.pv", 0, 2, page), 1);
    int16_t handle = 1;
    // The name comes back padded with blanks to 80 characters: 9 of name and 71 of padding.
    EXPECT_EQ(narrow(db->RetTagName(handle, page)), "FIC101.PV" + std::string(71, ' '));
    EXPECT_EQ(db->AddTagName(u"FIC999.PV", 0, 2, page), -2);
    EXPECT_EQ(narrow(db->LastComMsg()), "Tag FIC999.PV is not in plant demo");
    EXPECT_EQ(db->AddTagName(u"TIC102.PV", 0, 2, page), 2);  // the refused name took no handle
}

// A page that checks names and values before it registers or writes them cannot be led
// round its check by look-alikes: what the system code page lacks reaches the host as '?'.
TEST_F(TagDataTest, LookAlikeTextNeverReachesTheTagItResembles) {
    const std::string options = "plant=demo;loops=12";
    int16_t page = openPage(options);
    DirectReader plant(options);
    // Read before any attempt to write, so the last check can show that the set point did not
    // move.
    const double setPoint = plant.number("FIC101.SP");

    EXPECT_EQ(db->AddTagName(u"FIC101.\uFF33\uFF30", 0, 2, page), -2);  // full-width "SP"
    EXPECT_EQ(narrow(db->LastComMsg()), "Tag FIC101.?? is not in plant demo");
    EXPECT_EQ(db->AddTagName(u"\u03A9\u03B1\u03B2\u03B3", 0, 1, page), -2);
    EXPECT_EQ(narrow(db->LastComMsg()), "Tag ???? is not in plant demo");

    registerTags(page, {{"FIC101.PV", 2}, {"FIC101.SP", 2}});
    db->GetTag(1, page);
    EXPECT_EQ(narrow(db->PutTag(u"\uFF11\uFF13\uFF10", 2, page)),  // full-width "130"
              "%'?\?\?' is not a number for FIC101.SP");
    EXPECT_EQ(narrow(db->MoveTags(Variant(u"FIC101.PV"), Variant(u"FIC101.\uFF33\uFF30"), 0, page)).front(), '%');
    EXPECT_EQ(plant.number("FIC101.SP"), setPoint);
}

TEST_F(TagDataTest, WritesAreAnsweredAndReadBackAfterAPoll) {
    int16_t page = openPage();
    registerTags(page, {{"FIC101.PV", 2}, {"FIC101.SP", 2}, {"FIC101.MODE", 1}, {"FIC101.OP", 2}});
    std::string before = narrow(db->GetTag(2, page));
    EXPECT_EQ(narrow(db->PutTag(u"130", 2, page)), "FIC101.SP set to 130.0 M3/H");
    EXPECT_EQ(narrow(db->PutTag(u"999", 2, page)), "%FIC101.SP takes 0.0 to 250.0 M3/H, not 999");
    EXPECT_EQ(narrow(db->PutTag(u"40", 4, page)), "%FIC101 is in AUTO: put it in MAN to set the output");
    EXPECT_EQ(narrow(db->PutTag(u"1", 1, page)), "%FIC101.PV is read-only");
    EXPECT_EQ(narrow(db->GetTag(2, page)), before);  // the cache keeps the old value

    // Only the accepted write is reported: the three refused ones queue nothing, and the frozen
    // clock keeps FIC101.PV still.
    EXPECT_EQ(db->NextUpdateNoWait(page), 2);
    EXPECT_EQ(narrow(db->GetTag(2, page)), "130");
    EXPECT_EQ(db->NextUpdateNoWait(page), 0);

    // MODE has to be written first, because the same 40 was refused above while the loop was in
    // AUTO. The lower-case word is taken as MAN.
    EXPECT_EQ(narrow(db->PutTag(u"man", 3, page)), "FIC101.MODE set to MAN");
    EXPECT_EQ(narrow(db->PutTag(u"40", 4, page)), "FIC101.OP set to 40.0 %");
    // A set makes the order of the two handles irrelevant, yet one handle reported twice would
    // leave a single element and fail.
    std::set<int16_t> changed = {db->NextUpdateNoWait(page), db->NextUpdateNoWait(page)};
    EXPECT_EQ(changed, (std::set<int16_t>{3, 4}));
    EXPECT_EQ(narrow(db->GetTag(3, page)), "MAN");
    EXPECT_EQ(narrow(db->GetTag(4, page)), "40");
}

}  // namespace
}  // namespace vantry::integration
