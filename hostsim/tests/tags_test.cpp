// Tags: names, handle creation, text and real reads, writes.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "hostsim_fixture.h"

namespace hostsim::testing {
namespace {

using NamesTest = HostSimTest;

// Loops are numbered from 101, so 240 of them end at 340, and PIC340 is the last one.
TEST_F(NamesTest, ResolvesCaseInsensitivelyAndUpperCasesInPlace) {
    int32_t node = connect("loops=240");
    const char* known[] = {"fic101.pv", "Tic102.Mode", "  lic103.sp  ", "PIC340.DESC"};
    for (const char* name : known) {
        SCOPED_TRACE(name);
        Lookup found = lookup(node, name);
        EXPECT_EQ(found.status, 0);
        EXPECT_EQ(found.message, "");
        EXPECT_NE(found.id, TagId{});
        // The expected spelling keeps the blanks around the name: they are ignored in the search
        // but stay in the caller's buffer, whose length does not change.
        std::string upper = name;
        // The cast to unsigned char is required, since toupper is undefined for negative values
        // other than EOF.
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(found.spelled, upper);
    }
    EXPECT_NE(resolve(node, "FIC101.PV"), resolve(node, "FIC101.SP"));
}

TEST_F(NamesTest, AnUnknownNameGivesStatusZeroAndAMessage) {
    int32_t node = connect("loops=240");
    // Near misses: FIC341 is one past the last of 240 loops, FIC101 lacks its tag part, XX is no
    // tag of a loop, and number 101 belongs to a FIC loop, not a TIC. The empty name gives a
    // message with two blanks in a row.
    const char* unknown[] = {"FIC341.PV", "FIC101", "FIC101.XX", "", "TIC101.PV"};
    for (const char* name : unknown) {
        SCOPED_TRACE(name);
        Lookup found = lookup(node, name);
        EXPECT_EQ(found.status, 0);
        EXPECT_EQ(found.message, "Tag " + found.spelled + " is not in plant demo");
        EXPECT_EQ(found.id, TagId{});  // untouched
    }
    // The message quotes the name, so 2000 characters would not fit in 255 bytes unless shortened.
    Lookup longName = lookup(node, std::string(2000, 'x'));
    EXPECT_LE(longName.message.size(), 255u);
}

using HandlesTest = HostSimTest;

TEST_F(HandlesTest, TheTruthNamesEachHandlesTagAndEachTagsValue) {
    int32_t node = connect();
    createNamed(node, {"FIC101.SP", "TIC102.DESC"});
    char name[32];
    EXPECT_EQ(hostsim_handle_count(node), 2);
    EXPECT_EQ(hostsim_handle_tag(node, 2, name, sizeof name), 1);
    EXPECT_EQ(std::string(name), "TIC102.DESC");
    EXPECT_EQ(hostsim_handle_tag(node, 3, name, sizeof name), -1);
    // Just one node was handed out, so the next number is not in use.
    EXPECT_EQ(hostsim_handle_tag(node + 1, 1, name, sizeof name), -1);
    EXPECT_EQ(hostsim_handle_count(node + 1), -1);

    char value[64];
    double number = 0;
    // FIC101 starts in AUTO and 42 lies within its range, so the write is taken and gives a known
    // number to compare. The frozen clock keeps the plant from moving between the reads.
    ASSERT_EQ(put(node, 1, "42").status, 0);
    EXPECT_EQ(hostsim_tag_value(node, "FIC101.SP", value, sizeof value, &number), 1);
    EXPECT_EQ(number, 42);
    EXPECT_EQ(std::string(value), text(node, 1));
    // A text tag has no number to give, so the pointer may be null.
    EXPECT_EQ(hostsim_tag_value(node, "TIC102.DESC", value, sizeof value, nullptr), 0);
    EXPECT_EQ(std::string(value), text(node, 2));
    EXPECT_EQ(hostsim_tag_value(node, "NOSUCH.PV", value, sizeof value, nullptr), -1);
    // Four bytes leave room for three characters and the NUL, so the description comes back as
    // "Tem".
    char tiny[4];
    hostsim_tag_value(node, "TIC102.DESC", tiny, sizeof tiny, nullptr);
    EXPECT_EQ(std::string(tiny), text(node, 2).substr(0, 3));
}

TEST_F(HandlesTest, ASpoiledCreateMakesHandlesThatReferToNothingAndReportsThem) {
    int32_t node = connect();
    ASSERT_EQ(hostsim_spoil_next_create(2), 0);
    // The refused position does not disturb the one armed above, as the two problems below show.
    EXPECT_EQ(hostsim_spoil_next_create(0), -1);
    TagId id = resolve(node, "FIC101.PV");
    // The same valid identifier is used three times, so the position alone decides: handle 1 is
    // good, while 2 and 3 refer to nothing.
    EXPECT_EQ(create(node, {id, id, id}), 2);
    char name[32];
    EXPECT_EQ(hostsim_handle_tag(node, 1, name, sizeof name), 1);
    EXPECT_EQ(hostsim_handle_tag(node, 2, name, sizeof name), 0);
    EXPECT_EQ(hostsim_handle_tag(node, 3, name, sizeof name), 0);
    EXPECT_EQ(create(node, {id}), 0);  // once only
}

TEST_F(HandlesTest, CreatesAtMost400PerCall) {
    int32_t node = connect();
    // Calls hchcrea directly, because the create helper splits its list at 400 and would not reach
    // the limit.
    std::vector<TagId> ids(450, resolve(node, "FIC101.PV"));
    std::vector<int16_t> uses(450, 2), extras(450, 0), statuses(1201, 0);
    int16_t detail = 0, count = 450, problems = 0;
    int32_t textLen = 7;
    char constant[] = "ABCDEFG";
    GuardedBuffer msg(255);
    EXPECT_EQ(hchcrea(&detail, &count, ids.data(), uses.data(), extras.data(), constant, &textLen,
                      msg.data(), &problems, statuses.data(), node), 0);
    EXPECT_EQ(count, 400);
    EXPECT_EQ(problems, 0);
    // FIC101.PV is read-only, but such a refusal has status 0. The status therefore tells just
    // whether the handle exists: 400 does and 401 does not.
    EXPECT_EQ(put(node, 400, "1").status, 0);
    EXPECT_EQ(put(node, 401, "1").status, HOSTSIM_BAD_HANDLE);
}

TEST_F(HandlesTest, AnIdentifierOfAnotherPlantIsAProblemButStillTakesItsHandleNumber) {
    // Different settings give two separate plants. Both have a FIC101.PV, yet an identifier is
    // valid only in the plant that gave it out.
    int32_t big = connect("loops=20"), small = connect("loops=2");
    TagId foreign = resolve(big, "FIC101.PV");
    std::vector<TagId> ids = {resolve(small, "FIC101.DESC"), foreign, resolve(small, "TIC102.DESC")};
    std::vector<int16_t> uses(3, 1), extras(3, 0), statuses(1201, 0);
    int16_t detail = 0, count = 3, problems = 0;
    int32_t textLen = 7;
    char constant[] = "ABCDEFG";
    GuardedBuffer msg(255);
    EXPECT_EQ(hchcrea(&detail, &count, ids.data(), uses.data(), extras.data(), constant, &textLen,
                      msg.data(), &problems, statuses.data(), small), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(problems, 1);
    // Index 1 here is position 2 in the message, which counts from 1.
    EXPECT_EQ(statuses[1], HOSTSIM_BAD_TAG_ID);
    // Reads up to the first NUL, which is there because the buffer was filled with zeros and the
    // message is shorter than 255 characters.
    EXPECT_EQ(std::string(msg.data()), "1 of 3 tag ids are not of plant demo (first at position 2)");
    // The third identifier has handle 3, not 2: the bad one took its number, so handles still
    // match the positions in the list.
    EXPECT_EQ(text(small, 3), "Temperature, reactor R-1 jacket");
    // Reading a handle without a tag succeeds with an empty value. Writing to it puts the reason
    // in the error text.
    EXPECT_EQ(text(small, 2), "");
    EXPECT_EQ(put(small, 2, "1").err, "Handle 2 has no tag");
}

using ReadsTest = HostSimTest;

TEST_F(ReadsTest, TextValuesFillAtMostTheBufferAndSayHowManyFitted) {
    int32_t node = connect();
    createNamed(node, {"FIC101.DESC", "TIC102.DESC", "LIC103.DESC", "PIC104.DESC"});
    // The -1 marks let the checks below tell an entry that was written from one that was left
    // alone.
    std::vector<int16_t> handles = {1, 2, 3, 4}, statuses(4, -1), lengths(4, -1);
    int16_t count = 4, returned = 0;
    int32_t bufSize = 60;
    GuardedBuffer values(60);
    EXPECT_EQ(hcgetas(&count, &bufSize, handles.data(), statuses.data(), &returned, values.data(),
                      lengths.data(), node), 0);
    // 22 + 31 characters fit in 60; the third value (24) does not.
    EXPECT_EQ(returned, 2);
    EXPECT_EQ(lengths[0], 22);
    EXPECT_EQ(lengths[1], 31);
    EXPECT_EQ(lengths[2], -1);
    // Values stand back to back with no separator, so the lengths are needed to split them.
    EXPECT_EQ(values.text(53), "Flow, reactor R-1 feedTemperature, reactor R-1 jacket");
    EXPECT_TRUE(values.guardIntact());

    // The rest comes with the next call, from the first handle that got nothing.
    count = 2;
    // Going on at index 2 means adding the returned count to the start of both the handles and the
    // result arrays. The buffer is filled from its beginning again, and 24 + 24 = 48 characters
    // fit in 60.
    EXPECT_EQ(hcgetas(&count, &bufSize, &handles[2], &statuses[2], &returned, values.data(),
                      &lengths[2], node), 0);
    EXPECT_EQ(returned, 2);
    EXPECT_EQ(values.text(lengths[2] + lengths[3]), "Level, column C-2 bottomPressure, column C-2 top");
}

TEST_F(ReadsTest, AFirstValueLongerThanTheBufferIsCutSoTheCallerGoesOn) {
    int32_t node = connect();
    createNamed(node, {"TIC102.DESC"});
    int16_t count = 1, handle = 1, status = 0, returned = 0, length = 0;
    int32_t bufSize = 5;
    GuardedBuffer values(5);
    EXPECT_EQ(hcgetas(&count, &bufSize, &handle, &status, &returned, values.data(), &length, node), 0);
    // If nothing were delivered here, a caller that advances by the returned count would ask for
    // the same handle for ever.
    EXPECT_EQ(returned, 1);
    EXPECT_EQ(values.text(length), "Tempe");
    EXPECT_TRUE(values.guardIntact());
}

TEST_F(ReadsTest, RealValuesAreTheNumbersTheTextsShow) {
    int32_t node = connect();
    createNamed(node, {"FIC101.PV", "PIC104.SP", "FIC101.OP", "FIC101.MODE", "FIC105.MODE", "FIC101.DESC"});
    std::vector<int16_t> handles = {1, 2, 3, 4, 5};
    // One element more than the five handles asked for, so that a write past the count would
    // change the last -1.
    std::vector<double> values(6, -1);
    int16_t count = 5;
    EXPECT_EQ(hcgetre(&count, handles.data(), values.data(), node), 0);
    // The number has to equal the rounded text exactly, not the raw process value. The clock is
    // frozen, so both calls see the same plant state.
    for (int16_t h = 1; h <= 3; ++h) EXPECT_EQ(values[static_cast<size_t>(h - 1)], std::stod(text(node, h))) << h;
    EXPECT_EQ(values[3], 1);  // AUTO
    EXPECT_EQ(values[4], 0);  // MAN
    EXPECT_EQ(values[5], -1);

    // The number tag comes first, so a host that filled values as it went would already have
    // changed values[0] when it reached the text tag.
    int16_t withText[] = {1, 6};
    count = 2;
    std::fill(values.begin(), values.end(), -1);
    EXPECT_EQ(hcgetre(&count, withText, values.data(), node), HOSTSIM_NOT_NUMERIC);
    EXPECT_EQ(values[0], -1);  // all or nothing
    EXPECT_EQ(lastMessage(), "hcgetre: FIC101.DESC (handle 6) is a text tag");
    // Six handles were created, so 7 is the first that does not exist.
    int16_t missing[] = {7};
    count = 1;
    EXPECT_EQ(hcgetre(&count, missing, values.data(), node), HOSTSIM_BAD_HANDLE);
}

// Status 0 with fewer values than asked, down to none: what a page must not take for values.
TEST_F(ReadsTest, AShortAnswerDeliversFewerValuesWithSuccess) {
    int32_t node = connect();
    createNamed(node, {"FIC101.PV", "TIC102.PV", "LIC103.PV", "FIC101.DESC", "TIC102.DESC"});
    EXPECT_EQ(hostsim_short_next("hcgetas", 0), 0);
    EXPECT_EQ(hostsim_short_after("hcgetre", 1, 2), 0);
    // These three calls are refused and leave the two short answers armed above as they were.
    EXPECT_EQ(hostsim_short_next("hchcrea", 0), -1);
    EXPECT_EQ(hostsim_short_next("hcgetas", -1), -1);
    EXPECT_EQ(hostsim_short_after("hcgetas", -1, 0), -1);

    int16_t handles[] = {4, 5};
    int16_t statuses[2] = {}, lengths[2] = {-1, -1}, count = 2, returned = -1;
    int32_t bufSize = 600;
    GuardedBuffer values(600);
    EXPECT_EQ(hcgetas(&count, &bufSize, handles, statuses, &returned, values.data(), lengths, node), 0);
    EXPECT_EQ(returned, 0);
    EXPECT_EQ(lengths[0], -1);  // nothing written
    // The arguments need no reset: the short answer left the count at 2 and the lengths unwritten.
    EXPECT_EQ(hcgetas(&count, &bufSize, handles, statuses, &returned, values.data(), lengths, node), 0);
    EXPECT_EQ(returned, 2);  // once only

    int16_t numbers[] = {1, 2, 3};
    std::vector<double> real(3, -1);
    count = 3;
    EXPECT_EQ(hcgetre(&count, numbers, real.data(), node), 0);  // the one pass
    EXPECT_EQ(count, 3);
    std::fill(real.begin(), real.end(), -1);
    // The count is still 3 from the full answer. This call lowers it to 2, so a caller who reuses
    // the variable has to set it again.
    EXPECT_EQ(hcgetre(&count, numbers, real.data(), node), 0);
    EXPECT_EQ(count, 2);
    EXPECT_NE(real[1], -1);
    EXPECT_EQ(real[2], -1);  // not filled
}

TEST_F(ReadsTest, LongDescriptionsHaveTheLengthAsked) {
    int32_t node = connect("plant=demo;loops=8;desc=450");
    createNamed(node, {"FIC101.DESC", "TIC102.DESC"});
    const std::string first = text(node, 1);
    EXPECT_EQ(first.size(), 450u);
    // The repeated text includes the loop name: 22 characters of description, a blank, 8 for the
    // name in brackets and a blank make 32. The name also keeps the descriptions of two loops
    // apart.
    EXPECT_EQ(first.substr(0, 32), "Flow, reactor R-1 feed (FIC101) ");
    EXPECT_EQ(text(node, 2).size(), 450u);
    EXPECT_NE(text(node, 2), first);
}

using WritesTest = HostSimTest;

TEST_F(WritesTest, CheckTypeRangeAndModeAndAnswerWithAReplyOrAnError) {
    int32_t node = connect();
    // FIC101 is in AUTO, FIC105 in MAN, TIC106 in CAS.
    createNamed(node, {"FIC101.SP", "FIC101.OP", "FIC101.PV", "FIC101.MODE", "FIC101.DESC",
                       "PIC104.SP", "TIC106.SP", "FIC105.OP"});
    struct Case {
        int16_t handle;
        const char* value;
        const char* reply;
        const char* err;
    };
    // The order of the rows matters, because each write acts on the state the earlier ones left.
    // The output refuses 40 while FIC101 is in AUTO and takes it once "man" has been written. The
    // 101 after that fails on its range, not on the mode. Replies show the rounded value: 120.04
    // becomes 120.0 with one decimal and 12.346 becomes 12.35 with two.
    const Case cases[] = {
        {1, "55", "FIC101.SP set to 55.0 M3/H", ""},
        {1, " 120.04 ", "FIC101.SP set to 120.0 M3/H", ""},
        {1, "300", "", "FIC101.SP takes 0.0 to 250.0 M3/H, not 300"},
        {1, "-0.1", "", "FIC101.SP takes 0.0 to 250.0 M3/H, not -0.1"},
        {1, "1,5", "", "'1,5' is not a number for FIC101.SP"},
        {1, "", "", "No value given for FIC101.SP"},
        {2, "40", "", "FIC101 is in AUTO: put it in MAN to set the output"},
        {3, "10", "", "FIC101.PV is read-only"},
        {5, "new text", "", "FIC101.DESC is read-only"},
        {4, "hand", "", "'hand' is not a mode of FIC101 (MAN, AUTO, CAS)"},
        {4, "man", "FIC101.MODE set to MAN", ""},
        {2, "40", "FIC101.OP set to 40.0 %", ""},
        {2, "101", "", "FIC101.OP takes 0.0 to 100.0 %, not 101"},
        {6, "12.346", "PIC104.SP set to 12.35 BAR", ""},
        {7, "100", "", "TIC106 is in CAS: its set point comes from the cascade"},
        {8, "12.5", "FIC105.OP set to 12.5 %", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("handle ") + std::to_string(c.handle) + " <- " + c.value);
        Write answer = put(node, c.handle, c.value);
        // Refusals have status 0 as well, so only the reply and error texts tell the rows apart.
        EXPECT_EQ(answer.status, 0);
        EXPECT_EQ(answer.reply, c.reply);
        EXPECT_EQ(answer.err, c.err);
    }
    // The last accepted write was 120.04. The refused 300, -0.1, "1,5" and empty value after it
    // changed nothing.
    EXPECT_EQ(text(node, 1), "120.0");
    EXPECT_EQ(text(node, 2), "40.0");
    EXPECT_EQ(text(node, 4), "MAN");
}

TEST_F(WritesTest, RefusesBadHandlesSubHandlesAndLongValuesSafely) {
    int32_t node = connect();
    createNamed(node, {"FIC101.SP"});
    EXPECT_EQ(put(node, 2, "1").status, HOSTSIM_BAD_HANDLE);
    // Handles count from 1, so 0 is refused just like a number past the last one.
    EXPECT_EQ(put(node, 0, "1").status, HOSTSIM_BAD_HANDLE);
    EXPECT_EQ(put(node, 1, "1", 3).err, "Sub-handle 3 is not used by FIC101.SP");
    // A number of 5000 digits is far beyond what a double can hold. It is answered as not being a
    // number rather than as out of range, and is quoted shortened so that the text fits in 120
    // bytes.
    Write longValue = put(node, 1, std::string(5000, '9'));
    EXPECT_EQ(longValue.err, "'99999999999999999...' is not a number for FIC101.SP");
    EXPECT_LE(longValue.err.size(), 120u);
}

}  // namespace
}  // namespace hostsim::testing
