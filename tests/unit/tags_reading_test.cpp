/*
 * Drives GetTag on a page over the scripted host and judges it by three things: the returned text,
 * the host's call log and the page's own state. A first read creates the pending handles in
 * batches, fetches the values in batches into the cache, and later reads are served from there or
 * by a single host call. Tests replace or wrap the handlers in host().on to cut, fail or falsify
 * host calls. The log has to be cleared after the set-up and before the read under test, or the
 * call counts include the preparation. Each test gets a new object and host from the fixture, so a
 * replaced handler does not outlive it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "tags_fixture.h"

namespace vantry {
namespace {

using TagReading = TagPageTest;
using testing::HostCall;
using testing::NamedInts;

// 600 ASCII, 300 real and 100 sum tags, interleaved.
std::vector<int16_t> thousandTags() {
    std::vector<int16_t> uses;
    // By the last digit of i: 0 to 5 give use 1, 6 to 8 give use 2, 9 gives 4096. Handles are i +
    // 1, so handle 7 is the first real tag and handle 10 the first sum tag.
    for (int i = 0; i < 1000; ++i) uses.push_back(i % 10 < 6 ? 1 : i % 10 < 9 ? 2 : 4096);
    return uses;
}

// Mirrors the scripted host's default answers, which carry the handle so that a value served for
// the wrong tag shows: handle 7 reads "A7" as ASCII and "7.5" as real. The sum text and the empty
// text depend on the use code alone.
BStr expectedValue(int16_t h, int16_t use) {
    if (use == 1) return ascii("A" + std::to_string(h));
    if (use == 2) return ascii(std::to_string(h) + ".5");
    if (use == 4096) return u"SUM USE OK";
    return u"";
}

// Reads the first four bytes recorded for the call's first tag as an integer, which tells where a
// creation batch starts. A call recorded without ids makes at(0) throw instead of reading past the
// end.
int32_t firstIdBits(const HostCall& call) {
    int32_t v = 0;
    std::memcpy(&v, call.ids.at(0).data(), 4);
    return v;
}

// The pointers lead into the host's own log, so use them before clearCalls or a further host call
// changes it.
std::vector<const HostCall*> callsOf(const testing::ScriptedHost& host, std::string_view entry) {
    std::vector<const HostCall*> out;
    for (const auto& c : host.calls)
        if (c.entry == entry) out.push_back(&c);
    return out;
}

struct ThousandTagsReadCase {
    const char* name;
    int16_t maxReturned;  // values the library gives per hcgetas call
};
std::vector<ThousandTagsReadCase> thousandTagsReadCases() {
    // 100 leaves the batches as asked, since a batch asks for at most 100 handles. With 37 the 600
    // ASCII values take at least 17 calls, and each next call has to resume in the middle of what
    // was asked.
    return {
        {"whole calls", 100},
        {"partial calls", 37},
    };
}

class FirstReadOfAThousandTagsCreatesInBatchesAndFillsTheCache
    : public TagReading, public ::testing::WithParamInterface<ThousandTagsReadCase> {};

TEST_P(FirstReadOfAThousandTagsCreatesInBatchesAndFillsTheCache, Holds) {
    const ThousandTagsReadCase& c = GetParam();
    SCOPED_TRACE(c.name);
    // The init capture copies the present handler before the assignment replaces it; calling
    // host().on.hcgetas from inside the lambda would call the lambda itself.
    host().on.hcgetas = [&, inner = host().on.hcgetas](int16_t* count, int32_t* bufSize,
                                                     int16_t* handles, int16_t* statuses,
                                                     int16_t* returned, char* values,
                                                     int16_t* lengths, int32_t node) {
        // The limit goes into a local, so the caller's count stays as asked and the shortfall
        // shows just in returned: 100 asked with a limit of 37 gives 37 values.
        int16_t asked = std::min(*count, c.maxReturned);
        int16_t s = inner(&asked, bufSize, handles, statuses, returned, values, lengths, node);
        return s;
    };
    const auto uses = thousandTags();
    addTags(uses);
    host().clearCalls();

    // Asking for one tag is enough to create all 1000 pending tags and to fetch their values.
    EXPECT_EQ(db->GetTag(1, page), u"A1");

    auto creates = callsOf(host(), "hchcrea");
    ASSERT_EQ(creates.size(), 3u);
    // 1000 tags at 400 a batch leave 200 for the third. The ids count up from 1, so the batches
    // begin at 1, 401 and 801.
    const int16_t batch[] = {400, 400, 200};
    const int32_t firstId[] = {1, 401, 801};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(creates[i]->in("count"), batch[i]);
        EXPECT_EQ(firstIdBits(*creates[i]), firstId[i]);
        EXPECT_EQ(creates[i]->buffer("text"), "ABCDEFG");
        EXPECT_EQ(creates[i]->in("textLen"), 7);
        EXPECT_EQ(creates[i]->node, kNode);
        // One message buffer and one status array for the whole read.
        EXPECT_EQ(creates[i]->address("msg"), creates[0]->address("msg"));
        EXPECT_EQ(creates[i]->address("statuses"), creates[0]->address("statuses"));
    }

    // The ASCII handles in registration order are the order in which the fetch has to deliver
    // them; handles start at 1, hence the h - 1 into uses.
    std::vector<int16_t> asciiTags;
    for (int16_t h = 1; h <= 1000; ++h)
        if (uses[static_cast<size_t>(h - 1)] == 1) asciiTags.push_back(h);
    auto reads = callsOf(host(), "hcgetas");
    // 600 values at no more than 100 a call need at least six calls; the partial case needs more.
    EXPECT_GE(reads.size(), 6u);
    std::vector<int16_t> fetched;
    for (const auto* r : reads) {
        EXPECT_LE(r->in("count"), 100);
        EXPECT_EQ(r->in("bufSize"), 600);
        ASSERT_GE(r->out("returned"), 1);
        // Every call starts with the first handle that has no value yet.
        ASSERT_LT(fetched.size(), asciiTags.size());
        // The number of values fetched so far is the list position of the next handle. With 37 a
        // call, the second call starts at position 37, which is handle 62.
        EXPECT_EQ(r->handles[0], asciiTags[fetched.size()]);
        // Handles beyond returned got no value and must be asked for again, so counting them here
        // would hide a skipped tag.
        fetched.insert(fetched.end(), r->handles.begin(), r->handles.begin() + r->out("returned"));
    }
    EXPECT_EQ(fetched, asciiTags);
    ASSERT_EQ(host().count("hcgetre"), 1u);
    EXPECT_EQ(host().last("hcgetre").in("count"), 300);
    EXPECT_EQ(state().tags.created(), 1000);

    host().clearCalls();
    // Sum tags are included: their text needs no host call either.
    for (int16_t h = 1; h <= 1000; ++h) ASSERT_EQ(db->GetTag(h, page), expectedValue(h, uses[static_cast<size_t>(h - 1)])) << h;
    EXPECT_TRUE(host().calls.empty());
}

INSTANTIATE_TEST_SUITE_P(TagReading, FirstReadOfAThousandTagsCreatesInBatchesAndFillsTheCache,
                         ::testing::ValuesIn(thousandTagsReadCases()));

// A read that creates new handles fills the cache with the new tags alone. The thousand older
// handles stay created, which shows in their later reads making no further hchcrea call.
TEST_F(TagReading, NewRegistrationsReplaceTheCache) {
    createTags(thousandTags());
    addTags(10, 1);
    EXPECT_EQ(db->GetTag(1005, page), u"A1005");
    ASSERT_EQ(host().count("hchcrea"), 1u);
    EXPECT_EQ(host().last("hchcrea").in("count"), 10);
    EXPECT_EQ(firstIdBits(host().last("hchcrea")), 1001);

    host().clearCalls();
    EXPECT_EQ(db->GetTag(1010, page), u"A1010");
    EXPECT_TRUE(host().calls.empty());
    // The older tags are no longer cached: one single read each.
    EXPECT_EQ(db->GetTag(1, page), u"A1");
    EXPECT_EQ(db->GetTag(7, page), u"7.5");
    ASSERT_EQ(host().calls.size(), 2u);
    EXPECT_EQ(host().calls[0].entry, "hcgetas");
    EXPECT_EQ(host().calls[0].handles, std::vector<int16_t>{1});
    EXPECT_EQ(host().calls[1].entry, "hcgetre");
    EXPECT_EQ(host().calls[1].handles, std::vector<int16_t>{7});
}

TEST_F(TagReading, AfterClearDBBufEveryValueIsOneHostCall) {
    createTags({1, 2, 4096, 7});
    // ClearDBBuf gets a copy, so the fixture's page number stays put whatever the call does with
    // its argument.
    int16_t p = page;
    db->ClearDBBuf(p);
    // One value call each for the ASCII and the real tag, none for the sum tag and the other use
    // code. A handle created again would show as an extra call.
    const size_t callsPerTag[] = {1, 1, 0, 0};
    for (int16_t h = 1; h <= 4; ++h) {
        host().clearCalls();
        EXPECT_EQ(db->GetTag(h, page), expectedValue(h, std::vector<int16_t>{1, 2, 4096, 7}[static_cast<size_t>(h - 1)]));
        EXPECT_EQ(host().calls.size(), callsPerTag[h - 1]) << h;
    }
}

TEST_F(TagReading, SumAndOtherTagsGetHandlesButNoValueCalls) {
    addTags({4096, 7});
    EXPECT_EQ(db->GetTag(1, page), u"SUM USE OK");
    EXPECT_EQ(db->GetTag(2, page), u"");
    EXPECT_EQ(host().entries(), std::vector<std::string>{"hchcrea"});
    // For hchcrea the recorded handles are the array as handed in, which holds the use codes at
    // that moment.
    EXPECT_EQ(host().last("hchcrea").handles, (std::vector<int16_t>{4096, 7}));
    const HostCall& create = host().last("hchcrea");
    EXPECT_EQ(create.ins(), (NamedInts{{"detail", 0}, {"count", 2}, {"textLen", 7}, {"problems", 0}}));
    // After the scalars, the extras handed in, one per tag.
    EXPECT_EQ(std::vector<int32_t>(create.ints.begin() + 4, create.ints.end()),
              (std::vector<int32_t>{30, 0}));
    EXPECT_EQ(state().tags.created(), 2);
}

TEST_F(TagReading, BadArgumentsAreRefusedWithoutHostCalls) {
    addTags(3, 1);
    struct Case {
        int16_t handle;
        int16_t page;
    };
    // Handle 4 is one past the three registered, 0 and -1 lie below the first handle, and the last
    // three cases pair a valid handle with a page that was not opened.
    for (Case c : {Case{0, 0}, Case{-1, 0}, Case{4, 0}, Case{1, 1}, Case{1, -1}, Case{1, 6}}) {
        SCOPED_TRACE(c.handle * 10 + c.page);
        EXPECT_EQ(db->GetTag(c.handle, c.page), u"%Invalid Handle/PageNdx");
    }
    // The refusal comes before the creation of pending tags, so a bad argument leaves them pending
    // for the next good read.
    EXPECT_TRUE(host().calls.empty());
    EXPECT_EQ(state().tags.created(), 0);
    EXPECT_EQ(db->GetTag(3, page), u"A3");  // the pending tags are created now
    EXPECT_EQ(state().tags.created(), 3);
}

TEST_F(TagReading, FailedSingleReadsNameTheStatus) {
    struct Case {
        int16_t status;
        const char16_t* text;
    };
    // The text is built from the handle, the node, the status and the created count: "%5/3/ Link
    // Error 12 GETAS 20". A status above 256 is reported as HLink with 256 taken off, so 300 gives
    // 44, while 256 itself and negative values stay as they are.
    const Case cases[] = {
        {12, u"%5/3/ Link Error 12 GETAS 20"},   {-3, u"%5/3/ Link Error -3 GETAS 20"},
        {256, u"%5/3/ Link Error 256 GETAS 20"}, {257, u"%5/3/ HLink Error 1 GETAS 20"},
        {300, u"%5/3/ HLink Error 44 GETAS 20"}, {-32768, u"%5/3/ Link Error -32768 GETAS 20"},
    };
    // Twenty tags give the 20 at the end of the expected texts.
    std::vector<int16_t> uses(20, 1);
    uses[5] = 2;  // handle 6 is a real tag
    createTags(uses);
    int16_t p = page;
    db->ClearDBBuf(p);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        // Both handlers hold c by reference and so are good for this pass alone; the next pass
        // replaces them before it reads.
        host().on.hcgetas = [&](int16_t*, int32_t*, int16_t*, int16_t*, int16_t*, char*, int16_t*,
                               int32_t) { return c.status; };
        host().on.hcgetre = [&](int16_t*, int16_t*, double*, int32_t) { return c.status; };
        EXPECT_EQ(db->GetTag(5, page), c.text);
        // A failed real read uses the same text, the word GETAS included. Just the handle digit
        // after the percent sign differs.
        BStr real = c.text;
        real[1] = u'6';
        EXPECT_EQ(db->GetTag(6, page), real);
    }
}

// A single read that answers success but delivers no value (hcgetas returning none, hcgetre
// lowering its count to 0) is a failure with the status given, never an empty or a zero
// value; the next read asks the host again.
TEST_F(TagReading, SingleReadWithoutAValueIsAFailure) {
    std::vector<int16_t> uses(20, 1);
    uses[5] = 2;  // handle 6 is a real tag
    addTags(uses);
    // Copies of the default handlers, taken before the replacements below, so that the second half
    // of the test can put them back.
    const auto healthyGetas = host().on.hcgetas;
    const auto healthyGetre = host().on.hcgetre;
    // The batch fetches fail, so the first read of each tag is a single read.
    host().on.hcgetas = [](int16_t* count, int32_t*, int16_t*, int16_t*, int16_t* returned, char*,
                          int16_t* lengths, int32_t) {
        // The count tells a batch from a single read: the 19 ASCII tags are fetched together with
        // a count above one.
        if (*count > 1) return int16_t(6);
        *lengths = 7;  // a length without a returned value is not one
        *returned = 0;
        return int16_t(0);
    };
    host().on.hcgetre = [](int16_t* count, int16_t*, double* values, int32_t) {
        if (*count > 1) return int16_t(6);
        *values = 0.0;
        *count = 0;
        return int16_t(0);
    };
    EXPECT_EQ(db->GetTag(5, page), u"%5/3/ Link Error 0 GETAS 20");
    EXPECT_EQ(db->GetTag(6, page), u"%6/3/ Link Error 0 GETAS 20");

    host().on.hcgetas = healthyGetas;
    host().on.hcgetre = healthyGetre;
    host().clearCalls();
    // Had the failed read left an empty text or a zero in the cache, these reads would return it
    // without a host call. The log below expects one call each.
    EXPECT_EQ(db->GetTag(5, page), u"A5");
    EXPECT_EQ(db->GetTag(6, page), u"6.5");
    EXPECT_EQ(host().entries(), (std::vector<std::string>{"hcgetas", "hcgetre"}));
}

TEST_F(TagReading, FailedFetchOnFirstReadFallsBackToASingleRead) {
    addTags(20, 1);
    host().on.hcgetas = [](int16_t*, int32_t*, int16_t*, int16_t*, int16_t*, char*, int16_t*,
                          int32_t) { return int16_t(6); };
    // The text shows the created count as this very read set it.
    EXPECT_EQ(db->GetTag(5, page), u"%5/3/ Link Error 6 GETAS 20");
    // One failed batch and one single read: the batch is not repeated within the same GetTag.
    EXPECT_EQ(host().count("hcgetas"), 2u);
    EXPECT_EQ(host().last("hcgetas").in("count"), 1);
    EXPECT_EQ(state().cache.asciiCount(), 0);
}

// One failing creation: firstId is the id the host gives to the first tag, asked the handle passed
// to GetTag, and text the answer expected while the creation fails.
struct FailedCreationCase {
    int32_t firstId;
    int16_t tags;
    int16_t failingCall;  // 1-based hchcrea call that fails
    int16_t asked;
    const char16_t* text;
    int16_t created;      // batches the library accepted before the failing one
};
std::vector<FailedCreationCase> failedCreationCases() {
    // The text names the node and the id of the asked tag, firstId + asked - 1: with 77 and handle
    // 3 that is 79. In the last case the third batch fails but tag 2 is asked, so the text names 2
    // although its batch was accepted; 800 handles count as created.
    const FailedCreationCase cases[] = {
        {77, 3, 1, 1, u"%3-HCREA-77", 0},
        {77, 3, 1, 3, u"%3-HCREA-79", 0},
        {-5, 1, 1, 1, u"%3-HCREA--5", 0},
        {1, 500, 2, 450, u"%3-HCREA-450", 400},
        {1, 900, 3, 2, u"%3-HCREA-2", 800},
    };
    return {std::begin(cases), std::end(cases)};
}

class FailedCreationNamesTheAskedTagAndGoesOnFromTheFailingBatch
    : public TagReading, public ::testing::WithParamInterface<FailedCreationCase> {};

TEST_P(FailedCreationNamesTheAskedTagAndGoesOnFromTheFailingBatch, Holds) {
    const FailedCreationCase& c = GetParam();
    SCOPED_TRACE(c.text);
    // Set before addTags, so that the registered tags get their ids from it.
    host().nextTagId = c.firstId;
    addTags(c.tags, 1);
    host().clearCalls();
    int calls = 0;
    host().on.hchcrea = [&](int16_t*, int16_t*, void*, int16_t*, int16_t*, char*, int32_t*,
                           char*, int16_t*, int16_t*, int32_t) {
        // Calls other than the failing one answer 0 and leave the count alone, which accepts the
        // whole batch.
        return int16_t(++calls == c.failingCall ? 21 : 0);
    };
    EXPECT_EQ(db->GetTag(c.asked, page), c.text);
    // The library numbered the accepted batches' handles 1 to `created`: they count.
    EXPECT_EQ(state().tags.created(), c.created);
    EXPECT_EQ(state().cache.asciiCount(), 0);
    // A failed creation ends the read before the value fetch, even when earlier batches went
    // through.
    EXPECT_EQ(host().count("hcgetas"), 0u);

    host().clearCalls();
    host().on.hchcrea = [](int16_t*, int16_t*, void*, int16_t*, int16_t*, char*, int32_t*,
                          char*, int16_t*, int16_t*, int32_t) { return int16_t(0); };
    db->GetTag(c.asked, page);
    const HostCall& retry = host().calls.at(0);
    // With 500 tags and 400 created the retry starts at id 401 and asks for the remaining 100.
    // Starting at 1 again would create the first 400 twice.
    EXPECT_EQ(firstIdBits(retry), c.firstId + c.created);  // on from the failing batch
    EXPECT_EQ(retry.in("count"), std::min<int16_t>(c.tags - c.created, 400));
    EXPECT_EQ(state().tags.created(), c.tags);
}

INSTANTIATE_TEST_SUITE_P(TagReading, FailedCreationNamesTheAskedTagAndGoesOnFromTheFailingBatch,
                         ::testing::ValuesIn(failedCreationCases()));

TEST_F(TagReading, CreationProblemsReturnTheWholeMessageBuffer) {
    // More tags than one batch holds, so that stopping after the first report can be told from
    // going on.
    addTags(thousandTags());
    host().clearCalls();
    host().on.hchcrea = [](int16_t*, int16_t*, void*, int16_t*, int16_t*, char*, int32_t*,
                          char* msg, int16_t* problems, int16_t*, int32_t) {
        std::memcpy(msg, "bad tag", 7);
        *problems = 2;
        return int16_t(0);
    };
    // The percent sign, the 7 message bytes and 248 zeros make 256 characters: the answer does not
    // stop at the first zero.
    BStr expected = u"%bad tag" + BStr(248, u'\0');
    EXPECT_EQ(db->GetTag(1, page), expected);
    EXPECT_EQ(expected.size(), 256u);
    EXPECT_EQ(host().entries(), std::vector<std::string>{"hchcrea"});  // no later batch, no value
    // Only the batch that the library dealt with counts; the next read creates the rest.
    EXPECT_EQ(state().tags.created(), 400);
    EXPECT_EQ(state().cache.asciiCount() + state().cache.realCount(), 0);

    host().clearCalls();
    host().on.hchcrea = [](int16_t*, int16_t* count, void*, int16_t*, int16_t*, char*, int32_t*,
                          char*, int16_t*, int16_t*, int32_t) {
        // The 600 tags left go as 400, 350 and 100 asked, with 250, 250 and 100 dealt with, which
        // brings the count from 400 to 1000.
        if (*count > 250) *count = 250;  // the library dealt with part of the reporting batch
        return int16_t(0);
    };
    db->GetTag(1, page);
    EXPECT_EQ(firstIdBits(host().calls.at(0)), 401);
    EXPECT_EQ(state().tags.created(), 1000);
}

struct CreationProblemCase {
    int16_t left;     // the batch count that the library leaves with its report
    int16_t created;  // what then counts as created
};
std::vector<CreationProblemCase> creationProblemCases() {
    // The first of 500 tags' batches asks for 400, and the count left behind is held between 0 and
    // that: -3 counts as 0 and 900 as 400.
    return {
        {150, 150},
        {0, 0},
        {-3, 0},
        {900, 400},
    };
}

class ProblemsCountTheReportingBatchAsTheLibraryLeftIt
    : public TagReading, public ::testing::WithParamInterface<CreationProblemCase> {};

TEST_P(ProblemsCountTheReportingBatchAsTheLibraryLeftIt, Holds) {
    const CreationProblemCase& c = GetParam();
    SCOPED_TRACE(c.left);
    addTags(500, 1);
    host().on.hchcrea = [&](int16_t*, int16_t* count, void*, int16_t*, int16_t*, char*,
                           int32_t*, char*, int16_t* problems, int16_t*, int32_t) {
        *count = c.left;
        *problems = 1;
        return int16_t(0);
    };
    // The handler writes no message, so the leading percent sign is what marks the answer as a
    // problem report.
    EXPECT_EQ(db->GetTag(1, page)[0], u'%');
    EXPECT_EQ(state().tags.created(), c.created);
}

INSTANTIATE_TEST_SUITE_P(TagReading, ProblemsCountTheReportingBatchAsTheLibraryLeftIt,
                         ::testing::ValuesIn(creationProblemCases()));

TEST_F(TagReading, PartialCreationContinuesWithTheFirstTagNotDealtWith) {
    addTags(500, 1);
    host().clearCalls();
    host().on.hchcrea = [](int16_t*, int16_t* count, void*, int16_t*, int16_t*, char*, int32_t*,
                          char*, int16_t*, int16_t*, int32_t) {
        if (*count > 150) *count = 150;
        return int16_t(0);
    };
    EXPECT_EQ(db->GetTag(500, page), u"A500");
    auto creates = callsOf(host(), "hchcrea");
    ASSERT_EQ(creates.size(), 4u);
    // Each call deals with at most 150, so the next starts 150 ids later and asks for what is
    // left, up to 400: 500, 350, 200 and 50 tags remain before the four calls.
    const int32_t firstId[] = {1, 151, 301, 451};
    const int16_t asked[] = {400, 350, 200, 50};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(firstIdBits(*creates[i]), firstId[i]);
        EXPECT_EQ(creates[i]->in("count"), asked[i]);
    }
}

TEST_F(TagReading, SingleReadLengthsFollowTheCuttingRule) {
    createTags({1});
    int16_t p = page;
    db->ClearDBBuf(p);
    struct Case {
        int16_t length;
        size_t size;
    };
    // A single read has room for 600 characters. Lengths up to that are taken as given, larger
    // ones are cut to 600.
    for (Case c : {Case{0, 0}, Case{3, 3}, Case{600, 600}, Case{700, 600}, Case{32767, 600}}) {
        SCOPED_TRACE(c.length);
        host().on.hcgetas = [&](int16_t*, int32_t*, int16_t*, int16_t*, int16_t* returned, char* values,
                               int16_t* lengths, int32_t) {
            std::memcpy(values, "xyz", 3);
            *lengths = c.length;
            *returned = 1;
            return int16_t(0);
        };
        BStr value = db->GetTag(1, page);
        ASSERT_EQ(value.size(), c.size);
        if (c.size >= 3) {
            EXPECT_EQ(value.substr(0, 3), u"xyz");
        }
        // The handler writes three bytes, so the last character is zero: the cut value holds the
        // buffer as it stands and nothing left from an earlier read.
        if (c.size == 600) {
            EXPECT_EQ(value[599], u'\0');
        }
    }
    host().on.hcgetas = [](int16_t*, int32_t*, int16_t*, int16_t*, int16_t* returned, char*,
                          int16_t* lengths, int32_t) {
        *lengths = -1;
        *returned = 1;
        return int16_t(0);
    };
    // A negative length is raised as an error and not turned into an empty value.
    EXPECT_THROW(db->GetTag(1, page), AutomationError);
    EXPECT_EQ(db->GetTag(1, page + 1), u"%Invalid Handle/PageNdx");  // still usable
}

// The text buffer keeps its 20000 characters; a value that did not fit whole is not served
// from it, but read from the host on every GetTag, so no value comes back cut or empty.
struct WideValuesCase {
    size_t width;
    int16_t lastWhole;  // list position
};
std::vector<WideValuesCase> wideValuesCases() {
    // 20000 characters hold 1000 values of width 20, so position 999 is the last. At width 30 they
    // hold 666 values in 19980 characters, and the next would need 20010, so 665 is the last. 1200
    // values of width 7 take 8400, so all of them fit.
    return {
        {20, 999},
        {30, 665},
        {7, 1199},
    };
}

class ValuesBeyondTheTextBufferAreReadSingly
    : public TagReading, public ::testing::WithParamInterface<WideValuesCase> {};

TEST_P(ValuesBeyondTheTextBufferAreReadSingly, Holds) {
    const WideValuesCase& c = GetParam();
    SCOPED_TRACE(c.width);
    // The letter changes with the handle, so a value read from a neighbour's place in the buffer
    // does not compare equal.
    host().asciiValue = [&](int16_t h) { return std::string(c.width, static_cast<char>('a' + h % 26)); };
    addTags(1200, 1);
    db->GetTag(1, page);
    for (int16_t k = 0; k < 1200; ++k) {
        int16_t h = k + 1;
        host().clearCalls();
        ASSERT_EQ(db->GetTag(h, page), BStr(c.width, static_cast<char16_t>(u'a' + h % 26))) << k;
        if (k <= c.lastWhole) {
            ASSERT_TRUE(host().calls.empty()) << k;
        } else {
            // Exactly one call for exactly this handle: a value beyond the buffer must not start
            // another batch.
            ASSERT_EQ(host().entries(), std::vector<std::string>{"hcgetas"}) << k;
            ASSERT_EQ(host().last("hcgetas").handles, std::vector<int16_t>{h}) << k;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(TagReading, ValuesBeyondTheTextBufferAreReadSingly,
                         ::testing::ValuesIn(wideValuesCases()));

TEST_F(TagReading, RealValuesUseTheAutomationConversion) {
    // The conversion keeps 15 significant digits, which turns 0.1 + 0.2 into 0.3 and ends a third
    // after fifteen threes; 1e15 already takes the exponent form.
    const double values[] = {2.5, -2.5, 0.1 + 0.2, 1e15, 1.0 / 3, 0.0};
    const char16_t* texts[] = {u"2.5", u"-2.5", u"0.3", u"1E+15", u"0.333333333333333", u"0"};
    // Must be set before createTags, whose first read fetches the values that the loop then gets
    // from the cache.
    host().realValue = [&](int16_t h) { return values[h - 1]; };
    createTags(std::vector<int16_t>(6, 2));
    for (int16_t h = 1; h <= 6; ++h) EXPECT_EQ(db->GetTag(h, page), texts[h - 1]);
    EXPECT_TRUE(host().calls.empty());
}

TEST_F(TagReading, TextsPassAsCodePageBytes) {
    // The bytes E9 and 80 must come back as U+00E9 and U+20AC; passing bytes on as character
    // numbers would get the second one wrong. The explicit length of 5 covers all the bytes.
    host().asciiValue = [](int16_t) { return std::string("\xE9t\xE9 \x80", 5); };
    createTags({1});
    EXPECT_EQ(db->GetTag(1, page), u"\u00E9t\u00E9 \u20AC");
}

// A library that breaks its promises ends the loops, never makes a read outside the tables,
// and leaves a consistent cache.
struct MisbehaviourCase {
    const char* name;
    int16_t returned;  // what hcgetas claims for a batch of more than one handle
};
std::vector<MisbehaviourCase> misbehaviourCases() {
    // The claim has to be checked against the count asked, not just against the batch limit: 101
    // exceeds a full batch of 100, while 10 is below that limit but more than the five tags of the
    // small call.
    return {
        {"no progress", 0},
        {"negative count", -4},
        {"more than asked", 101},
        {"more than asked, small call", 10},
    };
}

class MisbehavingLibraryEndsTheLoops
    : public TagReading, public ::testing::WithParamInterface<MisbehaviourCase> {};

TEST_P(MisbehavingLibraryEndsTheLoops, Holds) {
    const MisbehaviourCase& c = GetParam();
    SCOPED_TRACE(c.name);
    host().on.hcgetas = [&, inner = host().on.hcgetas](int16_t* count, int32_t* bufSize,
                                                     int16_t* handles, int16_t* statuses,
                                                     int16_t* returned, char* values,
                                                     int16_t* lengths, int32_t node) {
        int16_t s = inner(count, bufSize, handles, statuses, returned, values, lengths, node);
        // Single reads stay honest, so the asked tag can still get its value after the batch is
        // given up.
        if (*count > 1) *returned = c.returned;
        return s;
    };
    addTags(c.returned == 10 ? 5 : 150, 1);
    host().clearCalls();
    EXPECT_EQ(db->GetTag(2, page), u"A2");  // by a single read
    // One batch and one single read: a claim of no progress must not make the loop ask again.
    EXPECT_EQ(host().count("hcgetas"), 2u);
    EXPECT_EQ(host().last("hcgetas").in("count"), 1);
    EXPECT_EQ(state().cache.asciiCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(TagReading, MisbehavingLibraryEndsTheLoops,
                         ::testing::ValuesIn(misbehaviourCases()));

// Lengths that add up to more than the value buffer would put every later value at another
// tag's place: such a batch counts as failed, and each tag is read on its own.
TEST_F(TagReading, BatchLengthsBeyondTheValueBufferAreNotTrusted) {
    host().on.hcgetas = [&, inner = host().on.hcgetas](int16_t* count, int32_t* bufSize,
                                                     int16_t* handles, int16_t* statuses,
                                                     int16_t* returned, char* values,
                                                     int16_t* lengths, int32_t node) {
        int16_t s = inner(count, bufSize, handles, statuses, returned, values, lengths, node);
        // 599 would fit on its own; with two characters each for "A2" and "A3" the sum is 603, so
        // the check has to look at the total.
        if (*count > 1) lengths[0] = 599;  // with the others, more than 600
        return s;
    };
    addTags(3, 1);
    host().clearCalls();
    EXPECT_EQ(db->GetTag(2, page), u"A2");
    EXPECT_EQ(host().count("hcgetas"), 2u);
    EXPECT_EQ(host().last("hcgetas").handles, std::vector<int16_t>{2});
    EXPECT_EQ(state().cache.asciiCount(), 0);
    EXPECT_EQ(db->GetTag(3, page), u"A3");
}

std::vector<int16_t> leftCountCases() {
    // Three tags are asked for. 0 and -1 mean no progress, 4 and 32767 claim more than was asked.
    return {
        0,
        -1,
        4,
        32767,
    };
}

class CreationWithoutProgressCountsAsFailed
    : public TagReading, public ::testing::WithParamInterface<int16_t> {};

TEST_P(CreationWithoutProgressCountsAsFailed, Holds) {
    const int16_t left = GetParam();
    SCOPED_TRACE(left);
    addTags(3, 1);
    host().clearCalls();
    host().on.hchcrea = [&](int16_t*, int16_t* count, void*, int16_t*, int16_t*, char*,
                           int32_t*, char*, int16_t*, int16_t*, int32_t) {
        *count = left;
        return int16_t(0);
    };
    // The answer is the same as for a failing status. Without a problem report a count above the
    // asked one is refused, whereas with a report it is cut to the batch size.
    EXPECT_EQ(db->GetTag(1, page), u"%3-HCREA-1");
    EXPECT_EQ(host().entries(), std::vector<std::string>{"hchcrea"});
    EXPECT_EQ(state().tags.created(), 0);
}

INSTANTIATE_TEST_SUITE_P(TagReading, CreationWithoutProgressCountsAsFailed,
                         ::testing::ValuesIn(leftCountCases()));

TEST_F(TagReading, NegativeFetchedLengthRaisesAndKeepsTheCountOfCreatedHandles) {
    addTags({1, 1, 2});
    host().on.hcgetas = [](int16_t* count, int32_t*, int16_t*, int16_t*, int16_t* returned, char*,
                          int16_t* lengths, int32_t) {
        // The bad length belongs to the second tag, yet the read of the first one raises: the
        // whole batch is dropped.
        for (int16_t i = 0; i < *count; ++i) lengths[i] = i == 1 ? -2 : 1;
        *returned = *count;
        return int16_t(0);
    };
    EXPECT_THROW(db->GetTag(1, page), AutomationError);
    EXPECT_EQ(state().tags.created(), 3);  // the host holds the handles: never created twice
    EXPECT_EQ(state().cache.asciiCount(), 0);
    EXPECT_EQ(state().cache.realCount(), 0);  // not fetched, so not served from the cache
    EXPECT_EQ(host().count("hcgetre"), 0u);

    host().clearCalls();
    // The exception came before the real values were fetched, so tag 3 takes a single read, and no
    // hchcrea call shows up because its handle already counts.
    EXPECT_EQ(db->GetTag(3, page), u"3.5");
    EXPECT_EQ(host().entries(), std::vector<std::string>{"hcgetre"});
}

TEST_F(TagReading, UnloadableLibraryDuringTheFetchLeavesNoStaleValues) {
    addTags({1, 2});
    host().beforeCall = [](std::string_view entry) {
        if (entry == "hcgetas") throw AutomationError(hresult::FileNotFound, u"File not found: hostlink");
    };
    // The asked tag is real, but the ASCII fetch runs first, so its exception reaches this read as
    // well.
    EXPECT_THROW(db->GetTag(2, page), AutomationError);
    EXPECT_EQ(state().tags.created(), 2);
    EXPECT_EQ(state().cache.realCount(), 0);
    // Without this reset the hook would stay in place for the read below.
    host().beforeCall = nullptr;
    host().clearCalls();
    EXPECT_EQ(db->GetTag(2, page), u"2.5");
    EXPECT_EQ(host().entries(), std::vector<std::string>{"hcgetre"});
}

}  // namespace
}  // namespace vantry
