// GetChoice and EntryPrompt: argument checks, the buffers handed to the library, the result
// texts.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "displays/HostDisplays.h"
#include "displays_fixture.h"

namespace vantry {
namespace {

using testing::NamedInts;

using testing::writeText;

// Pads text to the size of a fixed library buffer: "AUTO" with size 600 gives 4 characters and 596
// blanks. The text must not be longer than size, since the unsigned subtraction would wrap to a
// huge count.
std::string blanksAfter(const std::string& text, size_t size) {
    return text + std::string(size - text.size(), ' ');
}

using GetChoiceTest = DisplaysTest;
using EntryPromptTest = DisplaysTest;

// Cases such as handle 99 on page 2 are wrong in both arguments and expect the page text, which
// fixes the order of the two checks.
TEST_F(GetChoiceTest, ChecksThePageBeforeTheHandle) {
    for (const auto& c : kArgumentCases) {
        SCOPED_TRACE(describe(c));
        host.clearCalls();
        BStr result = db.GetChoice(c.Handle, u"AUTO", 1, c.PageNdx);
        switch (c.expected) {
            case Refusal::PageNdx: EXPECT_EQ(result, u"%Invalid PageNdx"); break;
            case Refusal::Handle: EXPECT_EQ(result, u"%Invalid Handle"); break;
            case Refusal::None:
                ASSERT_EQ(host.entries(), std::vector<std::string>{"hchndnl"});
                EXPECT_EQ(host.last("hchndnl").node, nodeOf(c.PageNdx));
                EXPECT_EQ(host.last("hchndnl").in("handle"), c.Handle);
                // Goes on to the next case, past the check below that no host call was made. The
                // refused cases leave the switch by break and do reach that check.
                continue;
        }
        EXPECT_TRUE(host.calls.empty());
    }
}

// The current choice is laid at the start of a 600-character buffer and the rest is blank. A
// choice of 700 characters is cut, and the length passed is 600 to match.
TEST_F(GetChoiceTest, PresetsTheChoiceBufferWithTheCurrentChoice) {
    const std::string longChoice(700, 'x');
    struct Case {
        BStr CurrentChoice;
        int32_t choiceLen;
        std::string buffer;
    } cases[] = {
        {u"AUTO", 4, blanksAfter("AUTO", 600)},
        {u"", 0, std::string(600, ' ')},                            // empty: 600 blanks
        {ascii(std::string(600, 'y')), 600, std::string(600, 'y')},
        {ascii(longChoice), 600, std::string(600, 'x')},           // the library never reads past
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.choiceLen);
        host.clearCalls();
        db.GetChoice(2, c.CurrentChoice, -1, 0);
        const auto& call = host.last("hchndnl");
        // handle, sub-handle, direction, choice length, error-text length
        EXPECT_EQ(call.ins(),
                  (NamedInts{{"handle", 2}, {"subHandle", 0}, {"direction", -1},
                             {"choiceLen", c.choiceLen}, {"errLen", 0}}));
        EXPECT_EQ(call.buffer("choice"), c.buffer);
        EXPECT_EQ(call.buffer("err"), std::string(120, '\0'));
    }
}

// The results are decided in order: a nonzero status wins, then an error length above 0, and the
// choice is read last. Bad lengths therefore do no harm when an earlier answer applies: status 5
// with both lengths at -1 gives the link error, and error text is returned even with a choice
// length of -4.
TEST_F(GetChoiceTest, ResultTexts) {
    struct Case {
        const char* name;
        int16_t status;
        const char* choice;  // written by the host, or null to leave the buffer alone
        int16_t choiceLen;
        const char* err;
        int16_t errLen;
        BStr expected;
    } cases[] = {
        {"next choice", 0, "MAN", 3, "", 0, u"MAN"},
        {"buffer left alone", 0, nullptr, 4, "", 0, u"AUTO"},
        {"choice length 0", 0, "", 0, "", 0, u""},
        {"choice length above the buffer", 0, "CAS", 700, "", 0, ascii(blanksAfter("CASO", 600))},
        {"status", 7, "MAN", 3, "", 0, u"% Link Error 7"},
        {"negative status", -3, "MAN", 3, "", 0, u"% Link Error -3"},
        {"status with bad lengths", 5, "", -1, "", -1, u"% Link Error 5"},
        {"error text", 0, "MAN", 3, "No choices", 10, u"%No choices"},
        {"error text with bad choice length", 0, "", -4, "Bad", 3, u"%Bad"},
        {"negative error length is no error", 0, "MAN", 3, "junk", -1, u"MAN"},
        {"error length above the buffer", 0, "", 0, "E", 500,
         u"%E" + BStr(119, u'\0')},
    };
    // Lengths above a buffer are cut to its size. A choice length of 700 returns 600 characters:
    // "CAS" written over the preset "AUTO" leaves "CASO", followed by blanks. An error length of
    // 500 returns 120: the "E" and 119 null characters.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.on.hchndnl = [&](int16_t*, int16_t*, int16_t*, char* choice, int16_t* choiceLen,
                             char* err, int16_t* errLen, int32_t) {
            // A null choice leaves the preset in place, so a length of 4 reads back "AUTO".
            if (c.choice) writeText(choice, 600, nullptr, c.choice);
            *choiceLen = c.choiceLen;
            writeText(err, 120, nullptr, c.err);
            *errLen = c.errLen;
            return c.status;
        };
        EXPECT_EQ(db.GetChoice(1, u"AUTO", 1, 0), c.expected);
    }
}

// With status 0 and no error text, a negative choice length has no usable result and raises the
// automation error.
TEST_F(GetChoiceTest, NegativeChoiceLengthOnSuccessRaisesAndTheObjectStaysUsable) {
    host.on.hchndnl = [](int16_t*, int16_t*, int16_t*, char*, int16_t* choiceLen, char*,
                        int16_t*, int32_t) {
        *choiceLen = -1;
        return int16_t(0);
    };
    expectInvalidArgument([&] { db.GetChoice(1, u"AUTO", 1, 0); });

    // This host changes nothing, so "AUTO" can come back only if the buffer and the length were
    // preset again after the call that raised.
    host.on.hchndnl = [](int16_t*, int16_t*, int16_t*, char*, int16_t*, char*, int16_t*,
                        int32_t) { return int16_t(0); };
    EXPECT_EQ(db.GetChoice(1, u"AUTO", 1, 0), u"AUTO");
}

TEST_F(EntryPromptTest, ChecksThePageBeforeTheHandle) {
    for (const auto& c : kArgumentCases) {
        SCOPED_TRACE(describe(c));
        host.clearCalls();
        BStr result = db.EntryPrompt(c.Handle, c.PageNdx);
        switch (c.expected) {
            case Refusal::PageNdx: EXPECT_EQ(result, u"%Invalid PageNdx"); break;
            case Refusal::Handle: EXPECT_EQ(result, u"%Invalid Handle"); break;
            case Refusal::None:
                // Handle 0 passes the check even on page 1, which has no created handles, so the
                // call is expected to go out with that page's node.
                ASSERT_EQ(host.entries(), std::vector<std::string>{"hcientr"});
                EXPECT_EQ(host.last("hcientr").node, nodeOf(c.PageNdx));
                EXPECT_EQ(host.last("hcientr").in("handle"), c.Handle);
                continue;
        }
        EXPECT_TRUE(host.calls.empty());
    }
}

// The buffer starts with "Whatever" and 72 blanks, but the length starts at 0. A host that sets
// neither therefore yields an empty prompt, not the preset text.
TEST_F(EntryPromptTest, HandsTheLibraryTheWhateverPreset) {
    db.EntryPrompt(3, 0);
    const auto& call = host.last("hcientr");
    // handle, sub-handle, first number, prompt length, second number
    EXPECT_EQ(call.ins(),
              (NamedInts{{"handle", 3}, {"subHandle", 0}, {"number1", 0},
                         {"promptLen", 0}, {"number2", 0}}));
    EXPECT_EQ(call.buffer("prompt"), blanksAfter("Whatever", 80));
}

// The member passes sub-handle 0; the free function lets the caller choose it, and the rest of the
// arguments stay the same.
TEST_F(EntryPromptTest, ThePrivateFormPassesItsSubHandle) {
    const PageTable& pages = DBInterfaceProbe::pages(db);
    auto scratch = std::make_unique<CallBuffers>();
    entryPrompt(pages[0], host, *scratch, 2, 9);
    EXPECT_EQ(host.last("hcientr").ins(),
              (NamedInts{{"handle", 2}, {"subHandle", 9}, {"number1", 0},
                         {"promptLen", 0}, {"number2", 0}}));
    // The free function checks the handle as well: page 1 has no created handles, so handle 1 is
    // refused.
    EXPECT_EQ(entryPrompt(pages[1], host, *scratch, 1, 9), u"%Invalid Handle");
}

// A successful answer joins the two numbers and the prompt with slashes. The status texts have no
// blank before the number, unlike those of GetChoice, and a nonzero status is reported before the
// prompt length is looked at.
TEST_F(EntryPromptTest, ResultTexts) {
    struct Case {
        const char* name;
        int16_t status;
        int16_t number1;
        int16_t number2;
        const char* prompt;  // written by the host, or null to leave the buffer alone
        int16_t promptLen;
        BStr expected;
    } cases[] = {
        {"preset left alone", 0, 3, 12, nullptr, 8, u"3/12/Whatever"},
        {"nothing set", 0, 0, 0, nullptr, 0, u"0/0/"},
        {"prompt", 0, -5, 300, "Enter value", 11, u"-5/300/Enter value"},
        {"prompt length above the buffer", 0, 1, 2, nullptr, 200,
         u"1/2/" + ascii(blanksAfter("Whatever", 80))},
        {"status", 7, 1, 2, "x", 1, u"% Link Error7"},
        {"negative status", -3, 1, 2, "x", 1, u"% Link Error-3"},
        {"status with a bad length", 4, 0, 0, nullptr, -1, u"% Link Error4"},
    };
    // A prompt length of 200 is cut to the 80 characters of the buffer, which gives the preset
    // with its trailing blanks.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.on.hcientr = [&](int16_t*, int16_t*, int16_t* number1, char* prompt,
                             int16_t* promptLen, int16_t* number2, int32_t) {
            *number1 = c.number1;
            *number2 = c.number2;
            // Without this write the buffer keeps the preset, so a length of 8 reads back
            // "Whatever".
            if (c.prompt) writeText(prompt, 80, nullptr, c.prompt);
            *promptLen = c.promptLen;
            return c.status;
        };
        EXPECT_EQ(db.EntryPrompt(1, 0), c.expected);
    }
}

TEST_F(EntryPromptTest, NegativePromptLengthOnSuccessRaisesAndTheObjectStaysUsable) {
    host.on.hcientr = [](int16_t*, int16_t*, int16_t*, char*, int16_t* promptLen, int16_t*,
                        int32_t) {
        *promptLen = -8;
        return int16_t(0);
    };
    expectInvalidArgument([&] { db.EntryPrompt(1, 0); });

    // Sets the length but writes no text, so the expected answer depends on the prompt and both
    // numbers being preset afresh after the call that raised.
    host.on.hcientr = [](int16_t*, int16_t*, int16_t*, char*, int16_t* promptLen, int16_t*,
                        int32_t) {
        *promptLen = 8;
        return int16_t(0);
    };
    EXPECT_EQ(db.EntryPrompt(1, 0), u"0/0/Whatever");
}

}  // namespace
}  // namespace vantry
