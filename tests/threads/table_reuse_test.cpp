// A thread's objects one after another on its kept table blocks, against the simulated host:
// the next object starts as a fresh one, whatever the last left in its tables, and a thread
// that ends gives its blocks back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "core/DBInterface.h"
#include "hostsim.h"
#include "support/TestPlatform.h"

namespace vantry {
namespace {

const BStr kConnect = u"plant=demo;loops=8;seed=5";

Platform onThreadBlocks() {
    Platform platform = defaultPlatform();
    platform.tables = threadTableBlocks();
    return platform;
}

BStr hostText(int32_t node, const char* tag) {
    char text[128] = {};
    double number = 0;
    EXPECT_EQ(hostsim_tag_value(node, tag, text, sizeof text, &number), 0) << tag;
    return BStr(text, text + std::strlen(text));
}

TEST(TableReuse, TheNextObjectOfAThreadSeesNothingOfTheLast) {
    hostsim_reset();
    hostsim_freeze_clock(1);
    std::thread([] {
        const PageTable* tables = nullptr;
        {
            DBInterface last(onThreadBlocks());
            tables = &DBInterfaceProbe::pages(last);
            ASSERT_EQ(last.DBConnect(kConnect), 0);
            ASSERT_EQ(last.NewPage(), 0);
            ASSERT_EQ(last.AddTagName(u"PIC104.PV", 0, 2, 0), 1);
            EXPECT_EQ(last.GetTag(1, 0)[0] == u'%', false);  // page 0 holds a handle now
            ASSERT_EQ(last.NewPage(), 1);
            for (const char16_t* name : {u"FIC101.SP", u"TIC102.PV", u"LIC103.DESC"})
                ASSERT_GT(last.AddTagName(name, 0, 1, 1), 0);
            EXPECT_EQ(last.GetTag(1, 1)[0] == u'%', false);  // the cache holds its texts
            EXPECT_EQ(last.PutTag(u"120.0", 1, 1)[0] == u'%', false);
            // Both pages left open, with their tags, handles and cached texts.
        }
        {
            // What the next object will take: every byte as the allocator's fresh pages hold it.
            auto blocks = threadTableBlocks();
            void* kept = blocks->TakeZeroed(sizeof(PageTable));
            ASSERT_EQ(kept, static_cast<const void*>(tables)) << "the block was not kept";
            const auto* bytes = static_cast<const unsigned char*>(kept);
            const auto* left = std::find_if(bytes, bytes + sizeof(PageTable),
                                            [](unsigned char b) { return b != 0; });
            EXPECT_EQ(left - bytes, static_cast<ptrdiff_t>(sizeof(PageTable)))
                << "the last object's bytes left at this offset";
            blocks->GiveCleared(kept, sizeof(PageTable));
        }
        DBInterface next(onThreadBlocks());
        ASSERT_EQ(&DBInterfaceProbe::pages(next), tables) << "the thread's block was not reused";
        EXPECT_EQ(DBInterfaceProbe::pages(next).count(), 0);
        int16_t page = 1, handle = 1;
        EXPECT_EQ(next.HandleCnt(page), 0);
        EXPECT_EQ(next.RetTagName(handle, page), BStr(80, u'\0'));
        EXPECT_EQ(next.RetUse(handle, page), u"0");
        EXPECT_EQ(next.NextUpdateNoWait(1), 0);
        ASSERT_EQ(next.DBConnect(kConnect), 0);
        ASSERT_EQ(next.NewPage(), 0);
        ASSERT_EQ(next.AddTagName(u"PIC104.PV", 0, 2, 0), 1);
        EXPECT_EQ(next.GetTag(1, 0)[0] == u'%', false);
        ASSERT_EQ(next.NewPage(), 1);
        EXPECT_EQ(next.HandleCnt(page), 0);
        // The same handle now names another tag, read afresh from the host.
        ASSERT_EQ(next.AddTagName(u"LIC103.DESC", 0, 1, 1), 1);
        EXPECT_EQ(next.GetTag(1, 1), hostText(1, "LIC103.DESC"));
        EXPECT_EQ(next.GetTag(2, 1)[0], u'%');  // no second tag on this page
    }).join();
    EXPECT_EQ(hostsim_nodes_in_use(), 0);
    hostsim_freeze_clock(0);
}

// Two objects of one thread take turns with the thread's call buffers, and an object made on
// this thread is used from another meanwhile: every read, each one a host call into the
// buffers, is the simulator's value of that object's own tag.
TEST(TableReuse, ObjectsSharingTheirThreadsCallBuffersGetTheirOwnAnswers) {
    hostsim_reset();
    hostsim_freeze_clock(1);
    const char* const kTagsA[] = {"FIC101.DESC", "TIC102.DESC", "LIC103.DESC"};
    const char* const kTagsB[] = {"PIC104.DESC", "FIC105.DESC", "TIC106.DESC"};
    auto open = [](DBInterface& db, const char* const (&tags)[3]) {
        ASSERT_EQ(db.DBConnect(kConnect), 0);
        ASSERT_EQ(db.NewPage(), 0);
        for (const char* tag : tags) ASSERT_GT(db.AddTagName(ascii(tag), 0, 1, 0), 0);
    };
    // Each read goes to the host by itself: the cache is emptied before it.
    auto readAll = [](DBInterface& db, const char* const (&tags)[3], int& wrong) {
        const int32_t node = DBInterfaceProbe::pages(db)[0].link.node();
        for (int16_t h = 1; h <= 3; ++h) {
            int16_t page = 0;
            db.ClearDBBuf(page);
            if (db.GetTag(h, 0) != hostText(node, tags[h - 1])) ++wrong;
        }
    };
    DBInterface a(onThreadBlocks()), b(onThreadBlocks());
    open(a, kTagsA);
    open(b, kTagsB);
    if (HasFatalFailure()) return;
    int wrongA = 0, wrongB = 0;
    for (int round = 0; round < 50; ++round) {
        readAll(a, kTagsA, wrongA);
        readAll(b, kTagsB, wrongB);
    }
    EXPECT_EQ(wrongA, 0);
    EXPECT_EQ(wrongB, 0);

    // b's calls now come from another thread while a's go on here: both borrow this thread's
    // blocks at once.
    wrongA = wrongB = 0;
    std::thread other([&] {
        for (int round = 0; round < 200; ++round) readAll(b, kTagsB, wrongB);
    });
    for (int round = 0; round < 200; ++round) readAll(a, kTagsA, wrongA);
    other.join();
    EXPECT_EQ(wrongA, 0);
    EXPECT_EQ(wrongB, 0);
    EXPECT_EQ(threadTableBlocks()->lent(), 0u);
    hostsim_freeze_clock(0);
}

// Objects come and go on threads that end, one outliving its thread: every block goes back,
// and the threads' blocks keep nothing once they have ended.
TEST(TableReuse, ThreadsThatEndGiveBackTheirBlocks) {
    hostsim_reset();
    std::unique_ptr<DBInterface> outlived;
    std::shared_ptr<ThreadTableBlocks> first, second;
    std::thread([&] {
        first = threadTableBlocks();
        for (int i = 0; i < 3; ++i) {
            DBInterface object(onThreadBlocks());
            ASSERT_EQ(object.DBConnect(kConnect), 0);
            ASSERT_EQ(object.NewPage(), 0);
        }
        EXPECT_EQ(first->kept(), 1u);  // the page table; the call buffers are lent per call
        EXPECT_EQ(first->lent(), 0u);
    }).join();
    EXPECT_TRUE(first->closed());
    EXPECT_EQ(first->kept(), 0u);
    std::thread([&] {
        second = threadTableBlocks();
        outlived = std::make_unique<DBInterface>(onThreadBlocks());
        ASSERT_EQ(outlived->DBConnect(kConnect), 0);
        ASSERT_EQ(outlived->NewPage(), 0);
    }).join();
    outlived.reset();
    EXPECT_EQ(second->kept(), 0u);
    EXPECT_EQ(hostsim_nodes_in_use(), 0);
}

}  // namespace
}  // namespace vantry
