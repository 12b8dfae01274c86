// The buffers that the host library fills are the working storage of each call, shared by the
// objects of a thread one call after another: each call finds them as a fresh one would, and a
// member that runs inside another object's host call (a message handled while the library
// works) has buffers of its own, with both objects' overrun guards still biting.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "support/TestPlatform.h"

namespace vantry::testing {
namespace {

struct Object {
    TestPlatform env;
    ScriptedHost& host = *env.host;
    std::unique_ptr<DBInterface> db = std::make_unique<DBInterface>(env.platform());

    // Page 0 with one ASCII tag created at the host and its value cache emptied, so that a
    // read goes to the host by itself.
    void uncachedTag() {
        db->DBConnect(u"plant=demo");
        ASSERT_EQ(db->NewPage(), 0);
        ASSERT_EQ(db->AddTagName(u"FIC101.DESC", 0, 1, 0), 1);
        ASSERT_EQ(db->GetTag(1, 0), u"A1");
        int16_t page = 0;
        db->ClearDBBuf(page);
    }
};

bool raisesOverrun(DBInterface& db) {
    try {
        db.GetTag(1, 0);
    } catch (const AutomationError& e) {
        return e.code() == hresult::BufferOverrun;
    }
    return false;
}

TEST(BorrowedCallBuffers, ObjectsOfAThreadTakeTurnsAndNoCallSeesTheLastOnesText) {
    Object a, b;
    a.host.lastComMsg = std::string(900, 'x');
    EXPECT_EQ(a.db->LastComMsg(), BStr(900, u'x'));
    // A library that claims five characters and writes none.
    b.host.on.GetLastComMsg = [](char*, int16_t* msgLen) {
        *msgLen = 5;
        return int16_t(0);
    };
    const BStr seen = b.db->LastComMsg();
    EXPECT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen.find(u'x'), BStr::npos) << "the last call's text leaked into this one";
    // One block for both: the objects of a thread do not each keep their own.
    EXPECT_EQ(a.host.last("GetLastComMsg").bufferAddresses[0],
              b.host.last("GetLastComMsg").bufferAddresses[0]);
    a.host.lastComMsg = "again";
    EXPECT_EQ(a.db->LastComMsg(), u"again");
}

TEST(BorrowedCallBuffers, AMemberRunInsideAnotherObjectsHostCallHasBuffersOfItsOwn) {
    enum class Overruns { Neither, Outer, Inner };
    for (Overruns who : {Overruns::Neither, Overruns::Outer, Overruns::Inner}) {
        SCOPED_TRACE(static_cast<int>(who));
        Object outer, inner;
        outer.uncachedTag();
        inner.uncachedTag();
        if (::testing::Test::HasFatalFailure()) return;
        const void* innerBuffer = nullptr;
        bool innerRaised = false;
        BStr innerValue;
        inner.host.afterCall = [&](const HostCall& call) {
            if (call.entry != "hcgetas") return;
            innerBuffer = call.bufferAddresses[0];
            if (who == Overruns::Inner)
                std::memset(const_cast<void*>(call.bufferAddresses[0]), 0x5A,
                            call.buffers[0].size() + 8);
        };
        outer.host.afterCall = [&, armed = true](const HostCall& call) mutable {
            if (call.entry != "hcgetas" || !armed) return;
            armed = false;
            // The outer write comes first: the inner call's end must not hide it.
            if (who == Overruns::Outer)
                std::memset(const_cast<void*>(call.bufferAddresses[0]), 0x5A,
                            call.buffers[0].size() + 8);
            try {
                innerValue = inner.db->GetTag(1, 0);
            } catch (const AutomationError& e) {
                innerRaised = e.code() == hresult::BufferOverrun;
            }
            EXPECT_NE(innerBuffer, call.bufferAddresses[0])
                << "the inner call took the outer one's buffers";
        };
        if (who == Overruns::Outer) {
            EXPECT_TRUE(raisesOverrun(*outer.db));
        } else {
            EXPECT_EQ(outer.db->GetTag(1, 0), u"A1");
        }
        EXPECT_EQ(innerRaised, who == Overruns::Inner);
        if (who != Overruns::Inner) {
            EXPECT_EQ(innerValue, u"A1");
        }

        // Afterwards each object is as its own calls left it, whichever shared the block.
        int16_t page = 0;
        outer.db->ClearDBBuf(page);
        inner.db->ClearDBBuf(page);
        inner.host.afterCall = nullptr;
        outer.host.afterCall = nullptr;
        EXPECT_EQ(raisesOverrun(*outer.db), who == Overruns::Outer);
        EXPECT_EQ(raisesOverrun(*inner.db), who == Overruns::Inner);
        if (who != Overruns::Outer) {
            EXPECT_EQ(outer.db->GetTag(1, 0), u"A1");
        }
        if (who != Overruns::Inner) {
            EXPECT_EQ(inner.db->GetTag(1, 0), u"A1");
        }
    }
}

// A member of the same object run inside its own host call: when the inner call ends, a write
// that the library made past the outer call's buffer before it is still found.
TEST(BorrowedCallBuffers, AnOverrunBeforeAnInnerCallOfTheSameObjectStillBites) {
    Object object;
    object.uncachedTag();
    if (::testing::Test::HasFatalFailure()) return;
    object.host.calls.reserve(64);  // the outer call's record stays where it is
    BStr innerValue;
    object.host.afterCall = [&, armed = true](const HostCall& call) mutable {
        if (call.entry != "hcgetas" || !armed) return;
        armed = false;
        std::memset(const_cast<void*>(call.bufferAddresses[0]), 0x5A, call.buffers[0].size() + 8);
        innerValue = object.db->GetTag(1, 0);
    };
    EXPECT_TRUE(raisesOverrun(*object.db));
    EXPECT_EQ(innerValue, u"A1");
}

}  // namespace
}  // namespace vantry::testing
