// Texts in a multi-byte system code page: lengths handed to the library count the bytes of the
// 8-bit copy, and texts coming back are converted by their byte length, so nothing is cut.
// These run where the code page is multi-byte (the unit suite under Wine in code page 932,
// a ctest entry of its own); elsewhere they are skipped, unless VANTRY_EXPECT_MULTIBYTE says
// that the run was meant to have one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "automation/TextConversion.h"
#include "tags_fixture.h"

namespace vantry {
namespace {

const BStr kName = u"TAG\u65E5\u672C";            // "TAG" and two ideographs: 5 characters
const std::string kNameBytes = "TAG\x93\xFA\x96\x7B";  // 7 bytes in code page 932
const BStr kWord = u"\u65E5\u672C";
const std::string kWordBytes = "\x93\xFA\x96\x7B";

class MultiByteCodePage : public TagPageTest {
protected:
    void SetUp() override {
        if (toCodePage(kName) != kNameBytes) {
            if (std::getenv("VANTRY_EXPECT_MULTIBYTE"))
                FAIL() << "this run was to have code page 932, but has another";
            GTEST_SKIP() << "the system code page is not 932";
        }
        TagPageTest::SetUp();
    }
};

TEST_F(MultiByteCodePage, ANameGoesWithItsByteLengthAndIsStoredWhole) {
    EXPECT_EQ(db->AddTagName(kName, 0, 1, page), 1);
    const testing::HostCall& lookup = host().last("hcnm2id");
    EXPECT_EQ(lookup.in("nameLen"), 7);
    EXPECT_EQ(lookup.buffer("name"), kNameBytes);
    int16_t handle = 1;
    EXPECT_EQ(db->RetTagName(handle, page), kName + BStr(75, u' '));
}

// A name is kept as the 8-bit text the library left where those bytes give it back, else in
// UTF-16: either way it reads back as the library's text, converted, cut or padded to 80.
TEST_F(MultiByteCodePage, NamesReadBackAsTheLibraryLeftThemWhateverTheirBytes) {
    std::string leftBytes;  // what the library writes over the copy, when set
    host().on.hcnm2id = [&](char* name, int16_t* nameLen, char*, int16_t*, void*, int32_t) {
        if (!leftBytes.empty()) leftBytes.copy(name, std::min<size_t>(leftBytes.size(), static_cast<size_t>(*nameLen)));
        return int16_t(0);
    };
    auto repeat = [](const BStr& text, size_t times) {
        BStr out;
        for (size_t i = 0; i < times; ++i) out += text;
        return out;
    };
    const struct {
        const char* label;
        BStr name;
        std::string left;
    } cases[] = {
        {"80 bytes, 41 characters", repeat(kWord, 19) + u"AB" + u"\u65E5", ""},
        {"100 bytes, 50 characters", repeat(kWord, 25), ""},
        {"cut inside a character at byte 80", u"A" + repeat(kWord, 30), ""},
        {"120 single-byte characters", BStr(120, u'x'), ""},
        {"a lead byte left at the end", u"TAGNAME", "TAGNAM\x93"},
        {"a lead byte left before byte 80", BStr(100, u'y'), std::string(79, 'y') + "\x93"},
    };
    int16_t expectedHandle = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        leftBytes = c.left;
        int16_t handle = db->AddTagName(c.name, 0, 1, page);
        ASSERT_EQ(handle, ++expectedHandle);
        std::string bytes = toCodePage(c.name);
        if (!c.left.empty()) bytes.replace(0, c.left.size(), c.left);
        BStr expected = fromCodePage(bytes.data(), bytes.size());
        expected.resize(80, u' ');
        EXPECT_EQ(db->RetTagName(handle, page), expected);
    }
    // An entry written again takes the new name, whichever way the old one was kept.
    leftBytes.clear();
    db->PageDone(page);
    for (int16_t i = 1; i <= expectedHandle; ++i) ASSERT_EQ(db->AddTagName(kName, 0, 1, page), i);
    for (int16_t i = 1; i <= expectedHandle; ++i) {
        int16_t handle = i;
        EXPECT_EQ(db->RetTagName(handle, page), kName + BStr(75, u' '));
    }
}

TEST_F(MultiByteCodePage, ValuesChoicesAndTheConnectStringGoByBytes) {
    host().asciiValue = [](int16_t) { return kWordBytes; };
    createTags({1});
    EXPECT_EQ(db->GetTag(1, page), kWord);  // from the cache, cut by the library's byte length

    db->PutTag(kWord, 1, page);
    EXPECT_EQ(host().last("hcputas").in("valueLen"), 4);
    EXPECT_EQ(host().last("hcputas").buffer("value"), kWordBytes);

    db->GetChoice(1, kWord, 1, page);
    EXPECT_EQ(host().last("hchndnl").in("choiceLen"), 4);
    EXPECT_EQ(host().last("hchndnl").buffer("choice").substr(0, 5), kWordBytes + " ");

    db->DBConnect(u"plant=" + kWord);
    db->AddTagName(u"X", 0, 1, page);
    db->GetTag(1, page);  // the page is In use: the next NewPage connects another
    ASSERT_GT(db->NewPage(), 0);
    EXPECT_EQ(host().last("hciintr").in("connectLen"), 10);
    EXPECT_EQ(host().last("hciintr").buffer("connect"), "plant=" + kWordBytes);
}

}  // namespace
}  // namespace vantry
