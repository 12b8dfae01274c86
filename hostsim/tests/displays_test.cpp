// Displays: choices, entry prompts, detail requests and moves.
#include <string>

#include "hostsim_fixture.h"

namespace hostsim::testing {
namespace {

// A refused request is told through `err` with status 0, while a non-zero status means that the
// call itself failed.
struct Choice {
    int16_t status = 0;
    std::string choice, err;
};

// Asks for the choice next to `current`. A negative `choiceLen` means the length of `current`;
// another value is passed as it stands, so a test can claim more text than it supplied. The buffer
// is filled with blanks first, so such a length reads blanks after the text.
Choice stepChoice(int32_t node, int16_t handle, const std::string& current, int16_t direction,
                  int16_t choiceLen = -1) {
    GuardedBuffer choice(600, ' '), err(120);
    std::copy(current.begin(), current.end(), choice.data());
    int16_t sub = 0, errLen = 0;
    if (choiceLen < 0) choiceLen = static_cast<int16_t>(current.size());
    Choice result;
    result.status = hchndnl(&handle, &sub, &direction, choice.data(), &choiceLen, err.data(), &errLen, node);
    EXPECT_TRUE(choice.guardIntact() && err.guardIntact());
    // The library reports the answer's length through `choiceLen`, the variable that carried the
    // input length. When there is an error text the choice is left empty, so refused rows can
    // expect "".
    result.choice = errLen == 0 ? choice.text(choiceLen) : "";
    result.err = err.text(errLen);
    return result;
}

using ChoicesTest = HostSimTest;

TEST_F(ChoicesTest, ModesStepWithTheDirectionAndWrapAround) {
    int32_t node = connect();
    createNamed(node, {"FIC101.MODE", "FIC101.PV"});  // FIC101 runs in AUTO
    struct Case {
        const char* current;
        int16_t direction;
        const char* choice;
        const char* err;
    };
    // The modes form the ring MAN, AUTO, CAS. Only the sign of the direction counts: 5 from MAN
    // gives AUTO, one step on, where five steps would end at CAS. Direction 0 stays put and
    // returns the mode in its proper spelling, and blanks around the current mode are ignored.
    const Case cases[] = {
        {"AUTO", 1, "CAS", ""},
        {"CAS", 1, "MAN", ""},
        {"MAN", -1, "CAS", ""},
        {"auto", 0, "AUTO", ""},
        {" MAN ", 5, "AUTO", ""},
        {"", 1, "CAS", ""},  // from the tag's own mode
        {"", -1, "MAN", ""},
        {"HAND", 1, "", "'HAND' is not a mode of FIC101 (MAN, AUTO, CAS)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.current) + " " + std::to_string(c.direction));
        Choice answer = stepChoice(node, 1, c.current, c.direction);
        EXPECT_EQ(answer.status, 0);
        EXPECT_EQ(answer.choice, c.choice);
        EXPECT_EQ(answer.err, c.err);
    }
    EXPECT_EQ(stepChoice(node, 2, "", 1).err, "FIC101.PV has no choices");
    // Handle 0 is answered with a text and status 0, unlike handle 3, which the node doesn't hold
    // and which fails with a status.
    EXPECT_EQ(stepChoice(node, 0, "", 1).err, "Handle 0 has no choices: ask with a tag's handle");
    EXPECT_EQ(stepChoice(node, 3, "", 1).status, HOSTSIM_BAD_HANDLE);
    // A length beyond the 600-character buffer reads only the buffer: 600 blanks, the live mode.
    EXPECT_EQ(stepChoice(node, 1, "", 1, 32000).choice, "CAS");
}

using PromptsTest = HostSimTest;

TEST_F(PromptsTest, GiveThePromptTheFieldWidthAndTheDecimals) {
    int32_t node = connect();
    // The order matters: the names become handles 1 to 6, and the table below refers to them by
    // those numbers.
    createNamed(node, {"FIC101.SP", "PIC104.SP", "FIC101.OP", "FIC101.MODE", "FIC101.PV", "FIC101.DESC"});
    struct Case {
        int16_t handle;
        const char* prompt;
        int16_t width, decimals;
    };
    // The width is that of the longest valid entry: "250.0", "25.00" and "100.0" take 5
    // characters, "AUTO" takes 4. Read-only tags get width 0, and handle 0 asks for a tag name
    // instead.
    const Case cases[] = {
        {0, "Enter tag name", 40, 0},
        {1, "Enter set point of FIC101, 0.0 to 250.0 M3/H", 5, 1},
        {2, "Enter set point of PIC104, 0.00 to 25.00 BAR", 5, 2},
        {3, "Enter output of FIC101, 0.0 to 100.0 %", 5, 1},
        {4, "Enter mode of FIC101: MAN, AUTO or CAS", 4, 0},
        {5, "FIC101.PV is read-only", 0, 0},
        {6, "FIC101.DESC is read-only", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.handle);
        // Width and decimals start at -1, so an expected 0 shows that the library really wrote it.
        int16_t handle = c.handle, sub = 0, width = -1, promptLen = 0, decimals = -1;
        GuardedBuffer prompt(80, ' ');
        EXPECT_EQ(hcientr(&handle, &sub, &width, prompt.data(), &promptLen, &decimals, node), 0);
        EXPECT_TRUE(prompt.guardIntact());
        EXPECT_EQ(prompt.text(promptLen), c.prompt);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(decimals, c.decimals);
    }
    int16_t handle = 9, sub = 0, width = 0, promptLen = 0, decimals = 0;
    GuardedBuffer prompt(80);
    EXPECT_EQ(hcientr(&handle, &sub, &width, prompt.data(), &promptLen, &decimals, node), HOSTSIM_BAD_HANDLE);
}

using DetailTest = HostSimTest;

TEST_F(DetailTest, DescribesTheLoopOrTheConnection) {
    int32_t node = connect("loops=8;seed=3");
    createNamed(node, {"FIC105.SP"});
    // Writing a known set point lets the test look for exactly " SP 80.0 " in the reply.
    put(node, 1, "80");
    // Returns the reply, or "status N" when the call fails, so that one string comparison covers
    // both outcomes. The third text has a 32-bit length, unlike the other two.
    auto detail = [&](int16_t handle, std::string* third) {
        int16_t sub = 0, errLen = 0, replyLen = 0;
        int32_t thirdLen = 0;
        GuardedBuffer err(255), reply(255), more(255);
        int16_t status = hcxdodo(&handle, &sub, err.data(), &errLen, reply.data(), &replyLen,
                                 more.data(), &thirdLen, node);
        EXPECT_TRUE(err.guardIntact() && reply.guardIntact() && more.guardIntact());
        EXPECT_EQ(errLen, 0);
        *third = more.text(thirdLen);
        return status == 0 ? reply.text(replyLen) : "status " + std::to_string(status);
    };
    std::string third;
    std::string loop = detail(1, &third);
    // PV and OP are readings that the test doesn't fix, so the reply is checked piece by piece
    // around them.
    EXPECT_EQ(loop.rfind("FIC105 Flow, drum D-3: PV ", 0), 0u) << loop;
    EXPECT_NE(loop.find(" SP 80.0 M3/H, OP "), std::string::npos) << loop;
    EXPECT_NE(loop.find(" %, MODE MAN"), std::string::npos) << loop;
    EXPECT_EQ(third, "FIC105 range 0.0 to 250.0 M3/H, output 0.0 to 100.0 %, scan 1000 ms");
    // Handle 0 describes the connection itself. The literal 1s hold because this is the first node
    // after the reset and it holds one handle.
    EXPECT_EQ(detail(0, &third), "Node 1 on plant demo: 8 loops, 1 handles");
    EXPECT_EQ(third, "seed 3, scan 1000 ms");
    EXPECT_EQ(detail(2, &third), "status " + std::to_string(HOSTSIM_BAD_HANDLE));
}

using MovesTest = HostSimTest;

// Packs the two identifiers back to back, source in bytes 0 to 7 and target in bytes 8 to 15.
// `count` is the number of pairs claimed, and the buffer holds one.
int16_t move(int32_t node, const TagId& from, const TagId& to, int16_t count = 1) {
    unsigned char pair[16];
    std::copy(from.begin(), from.end(), pair);
    std::copy(to.begin(), to.end(), pair + 8);
    int16_t detail = 0;
    return hcdmove(&detail, &count, pair, node);
}

TEST_F(MovesTest, CopyOneTagsValueToAnotherUnderTheTargetsRules) {
    int32_t node = connect();
    createNamed(node, {"FIC105.SP"});
    // The move works on tag identifiers, so FIC101.SP needs no handle yet; it gets handle 2
    // afterwards, for the comparison.
    EXPECT_EQ(move(node, resolve(node, "FIC101.SP"), resolve(node, "FIC105.SP")), 0);
    createNamed(node, {"FIC101.SP"});
    EXPECT_EQ(text(node, 1), text(node, 2));
    // The target's handle is reported as changed, but not handle 2, whose tag was only read.
    EXPECT_EQ(updates(node), std::vector<int16_t>{1});

    // The resolve calls are arguments and so finish before hcdmove runs, which leaves hcdmove's
    // message as the last one for the check that follows.
    EXPECT_EQ(move(node, resolve(node, "FIC101.SP"), resolve(node, "FIC101.PV")), HOSTSIM_WRITE_REFUSED);
    EXPECT_EQ(lastMessage(), "hcdmove: FIC101.PV is read-only");
    EXPECT_EQ(move(node, resolve(node, "FIC101.DESC"), resolve(node, "FIC105.OP")), HOSTSIM_NOT_NUMERIC);
    EXPECT_EQ(move(node, resolve(node, "FIC101.SP"), TagId{}), HOSTSIM_BAD_TAG_ID);
    // Both tags are acceptable here, as the first move showed, so the refusal is due to the count
    // of 2.
    EXPECT_EQ(move(node, resolve(node, "FIC101.SP"), resolve(node, "FIC105.SP"), 2), HOSTSIM_BAD_ARGUMENT);
}

}  // namespace
}  // namespace hostsim::testing
