// Host calls carried in call frames, as the bridge to a library in another process carries
// them: a page session through a frame makes the same host calls with the same arguments as
// one made directly, and what the library hands back is clamped to each caller's buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "automation/AutomationError.h"
#include "hostlink/FramedHostLink.h"
#include "support/TestPlatform.h"

namespace vantry::testing {
namespace {

using forwarding::Frame;

// The bridge without the process: the frame is made on the scripted host at once.
class Loopback : public forwarding::FramedHostLink {
public:
    explicit Loopback(std::shared_ptr<HostLink> library) : library_(std::move(library)) {}
    CallSlot frameForCall() override { return CallSlot{frame_.get(), nullptr}; }
    forwarding::Answer exchange(Frame& frame, const forwarding::Layout& layout,
                                const char*) override {
        forwarding::runCall(frame, *library_);
        if (afterCall) afterCall(frame);
        return forwarding::readAnswer(frame, layout);
    }
    Frame& frame() { return *frame_; }
    // What the other side's process does to the frame after the call has been checked there.
    std::function<void(Frame&)> afterCall;

private:
    std::shared_ptr<HostLink> library_;
    std::unique_ptr<Frame> frame_ = std::make_unique<Frame>();
};

// A session that uses every kind of host call, and what it answered.
std::vector<BStr> session(DBInterface& db) {
    std::vector<BStr> results;
    auto number = [&](int n) { results.push_back(decimal(n)); };
    number(db.DBConnect(u"plant=demo"));
    results.push_back(db.BeUser(u"DOMAIN", u"someone"));
    const int16_t page = db.NewPage();
    number(page);
    results.push_back(db.GetLastErrMsg());
    for (const char16_t* name : {u"fic101.pv", u"fic101.mode", u"tic102.desc"})
        number(db.AddTagName(name, 1, name[7] == u'p' ? 2 : 1, page));
    for (int16_t h = 1; h <= 3; ++h) results.push_back(db.GetTag(h, page));
    results.push_back(db.PutTag(u"42.5", 1, page));
    results.push_back(db.GetChoice(2, u"AUTO", 1, page));
    results.push_back(db.EntryPrompt(2, page));
    results.push_back(db.SetDetail(1, page));
    results.push_back(
        db.MoveTags(Variant(BStr(u"fic101.sp")), Variant(BStr(u"tic102.sp")), 1, page));
    number(db.NextUpdateNoWait(page));
    results.push_back(db.LastComMsg());
    number(db.DBClose(page));
    return results;
}

TEST(CallFrames, ASessionThroughFramesMakesTheCallsItMakesDirectly) {
    TestPlatform direct;
    DBInterface directDb(direct.platform());
    const std::vector<BStr> expected = session(directDb);

    TestPlatform framed;
    Platform platform = framed.platform();
    platform.host = std::make_shared<Loopback>(framed.host);
    DBInterface framedDb(platform);
    EXPECT_EQ(session(framedDb), expected);

    ASSERT_EQ(framed.host->entries(), direct.host->entries());
    for (size_t i = 0; i < direct.host->calls.size(); ++i) {
        const HostCall& want = direct.host->calls[i];
        const HostCall& got = framed.host->calls[i];
        SCOPED_TRACE(want.entry + " call " + std::to_string(i));
        EXPECT_EQ(got.ints, want.ints);
        EXPECT_EQ(got.intsOut, want.intsOut);
        EXPECT_EQ(got.buffers, want.buffers);
        EXPECT_EQ(got.handles, want.handles);
        EXPECT_EQ(got.ids, want.ids);
    }
}

constexpr int16_t kUntouched = 0x5A5A;

// A library that claims more than it was given: nothing lands past the caller's lists, and
// what it set as filled is all that comes back.
TEST(CallFrames, CountsTheLibrarySetsAreClampedToTheCallersBuffers) {
    auto host = std::make_shared<ScriptedHost>();
    Loopback link(host);

    struct Case {
        const char* what;
        int16_t claimed;  // the count the library sets
        size_t expected;  // entries that come back
    };
    for (const Case& c : {Case{"more than asked", 500, 3}, Case{"fewer", 1, 1}, Case{"none", 0, 0},
                          Case{"negative", -4, 0}}) {
        SCOPED_TRACE(c.what);
        host->on.hcgetre = [&](int16_t* count, int16_t*, double* values, int32_t) {
            for (int i = 0; i < *count; ++i) values[i] = 7.5;
            *count = c.claimed;
            return int16_t(0);
        };
        int16_t count = 3;
        std::array<int16_t, 3> handles{1, 2, 3};
        std::array<double, 4> values{-1, -1, -1, -1};
        EXPECT_EQ(link.hcgetre(&count, handles.data(), values.data(), 1), 0);
        EXPECT_EQ(count, c.claimed);
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_EQ(values[i], i < c.expected ? 7.5 : -1) << i;

        host->on.hcgetas = [&](int16_t* n, int32_t* bufSize, int16_t*, int16_t*, int16_t* returned,
                               char* text, int16_t* lengths, int32_t) {
            std::memset(text, 'v', static_cast<size_t>(*bufSize));
            for (int i = 0; i < *n; ++i) lengths[i] = 1;
            *returned = c.claimed;
            return int16_t(0);
        };
        int16_t n = 3;
        int32_t bufSize = 600;
        int16_t returned = 0;
        std::array<int16_t, 4> lengths{kUntouched, kUntouched, kUntouched, kUntouched};
        std::array<int16_t, 4> statuses{kUntouched, kUntouched, kUntouched, kUntouched};
        std::array<char, 602> text{};
        text[600] = 'E';
        text[601] = 'E';
        EXPECT_EQ(link.hcgetas(&n, &bufSize, handles.data(), statuses.data(), &returned,
                               text.data(), lengths.data(), 1),
                  0);
        for (size_t i = 0; i < lengths.size(); ++i)
            EXPECT_EQ(lengths[i], i < c.expected ? 1 : kUntouched) << i;
        EXPECT_EQ(statuses[3], kUntouched);
        EXPECT_EQ(std::string(text.data(), 600), std::string(600, 'v'));
        EXPECT_EQ(text[600], 'E');
    }

    // Sizes the caller hands over are clamped too: a buffer size above 600, a count above
    // the longest list, a negative text length.
    host->on.hcgetas = [&](int16_t*, int32_t* bufSize, int16_t*, int16_t*, int16_t* returned, char*,
                           int16_t*, int32_t) {
        *returned = 1;
        return *bufSize == 9999 ? int16_t(0) : int16_t(1);
    };
    int16_t n = 1;
    int32_t bufSize = 9999;
    int16_t returned = 0, handle = 1, status = 0, length = 0;
    std::array<char, 602> text{};
    text[600] = 'E';
    EXPECT_EQ(link.hcgetas(&n, &bufSize, &handle, &status, &returned, text.data(), &length, 1), 0);
    EXPECT_EQ(text[600], 'E');
    EXPECT_EQ(link.frame().header.parts[5].bytes, 600u);

    host->on.hcqupdt = [&](int16_t*, int16_t* count, int16_t* list, int16_t*, int32_t) {
        std::fill(list, list + 400, int16_t(9));
        *count = 30000;
        return int16_t(0);
    };
    int16_t maxCount = 400, count = 0;
    std::vector<int16_t> list(401, kUntouched), scratch(forwarding::kLongestList, 0);
    EXPECT_EQ(link.hcqupdt(&maxCount, &count, list.data(), scratch.data(), 1), 0);
    EXPECT_EQ(list[399], 9);
    EXPECT_EQ(list[400], kUntouched);

    char connect[] = "abc";
    int32_t mode = 81;
    char msg[141] = {};
    int16_t msgLen = 0;
    EXPECT_EQ(link.hciintr(connect, -5, &mode, msg, &msgLen, 1), 0);
    EXPECT_EQ(link.frame().header.parts[0].bytes, 1u);  // the byte at the length's place
    EXPECT_STREQ(connect, "abc");
}

TEST(CallFrames, AnAutomationErrorOfTheOtherSideReachesTheCaller) {
    auto host = std::make_shared<ScriptedHost>();
    host->beforeCall = [](std::string_view) {
        throw AutomationError(hresult::FileNotFound, u"File not found: hostlink (looked for in X)");
    };
    Loopback link(host);
    int16_t count = 0;
    try {
        link.hchdele(&count, 1);
        FAIL() << "no error";
    } catch (const AutomationError& e) {
        EXPECT_EQ(e.code(), hresult::FileNotFound);
        EXPECT_EQ(e.description(), u"File not found: hostlink (looked for in X)");
    }
}

// A library that writes past a buffer on the other side breaks the guard behind it there: the
// call gives the overrun error, and the object makes no host call from then on, as it does
// when the library writes past its own buffers.
TEST(CallFrames, AWritePastABufferOnTheOtherSideEndsTheObjectsHostCalls) {
    TestPlatform test;
    Platform platform = test.platform();
    platform.host = std::make_shared<Loopback>(test.host);
    DBInterface db(platform);
    test.host->on.GetLastComMsg = [](char* msg, int16_t* msgLen) {
        std::memset(msg, 'x', 1001);  // one byte past the 1000 of the buffer
        *msgLen = 1000;
        return int16_t(0);
    };
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            db.LastComMsg();
            FAIL() << "no error";
        } catch (const AutomationError& e) {
            EXPECT_EQ(e.code(), hresult::BufferOverrun);
            EXPECT_EQ(e.description(), u"hostlink wrote past a buffer in GetLastComMsg");
        }
    }
    EXPECT_EQ(test.host->count("GetLastComMsg"), 1u);
    EXPECT_THROW(db.NewPage(), AutomationError);
    EXPECT_EQ(test.host->count("GetNodeNdx"), 0u);
}

// The frame is shared with the library's process: records it rewrites during the call (the
// other side's check finds them) or after it (the caller's) never move or grow what is copied
// back into the caller's buffer.
TEST(CallFrames, RecordsRewrittenOnTheOtherSideNeverReachOutsideTheCallersBuffer) {
    auto host = std::make_shared<ScriptedHost>();
    Loopback link(host);
    auto rewrite = [](Frame& frame) {
        frame.header.parts[0].bytes = 6000;
        frame.header.parts[1].offset = 4000;
    };
    for (const bool duringTheCall : {true, false}) {
        SCOPED_TRACE(duringTheCall ? "during the call" : "after it");
        host->on.GetLastComMsg = [&](char* msg, int16_t* msgLen) {
            std::memset(msg, 'R', 1000);
            *msgLen = 1000;
            if (duringTheCall) rewrite(link.frame());
            return int16_t(0);
        };
        link.afterCall = duringTheCall ? std::function<void(Frame&)>() : rewrite;
        std::vector<char> msg(8000, 'E');
        int16_t msgLen = 0;
        try {
            link.GetLastComMsg(msg.data(), &msgLen);
            ADD_FAILURE() << "no error";
        } catch (const AutomationError& e) {
            EXPECT_EQ(e.code(), hresult::BufferOverrun);
            EXPECT_EQ(e.description(), u"hostlink wrote over the call's records in GetLastComMsg");
        }
        EXPECT_EQ(std::count(msg.begin() + 1000, msg.end(), 'E'), 7000);
    }
}

// The library's side trusts no frame: a part larger than its entry's plan, or outside the
// frame, is refused without a call.
TEST(CallFrames, AFrameThatDoesNotFitItsPlanIsRefused) {
    auto host = std::make_shared<ScriptedHost>();
    auto frame = std::make_unique<Frame>();
    int16_t msgLen = 0;
    char msg[1001] = {};
    const forwarding::Arg args[] = {forwarding::argOf(msg), forwarding::argOf(&msgLen)};
    struct Case {
        const char* what;
        uint32_t offset;
        uint32_t bytes;
    };
    for (const Case& c :
         {Case{"too long", 0, 1001}, Case{"outside", forwarding::kFrameData - 8, 1000},
          Case{"unaligned", 4, 100}}) {
        SCOPED_TRACE(c.what);
        forwarding::putCall(*frame, forwarding::Entry::GetLastComMsg, args);
        frame->header.parts[0].offset = c.offset;
        frame->header.parts[0].bytes = c.bytes;
        forwarding::runCall(*frame, *host);
        EXPECT_EQ(frame->header.fault, hresult::Unexpected);
        EXPECT_EQ(host->count("GetLastComMsg"), 0u);
    }
    frame->header.entry = 200;
    forwarding::runCall(*frame, *host);
    EXPECT_EQ(frame->header.fault, hresult::Unexpected);
}

}  // namespace
}  // namespace vantry::testing
