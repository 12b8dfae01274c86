// Objects called from other apartments: created on this single-threaded apartment and used
// from another STA thread and from a multithreaded one through a marshaled pointer, and
// created from a multithreaded apartment. Calls cross through the type-library marshaler,
// by virtual table and by IDispatch, and a member's error info arrives with them.
#include <windows.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

#include "ComClient.h"
#include "InterfaceTables.h"

namespace vantry::comtest {
namespace {

// Runs `work` on a new thread in an apartment of `model`, while this thread's apartment
// keeps its messages flowing (the calls into its objects arrive as messages).
void runInApartment(DWORD model, const std::function<void()>& work) {
    HANDLE done = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_TRUE(done);
    win32::UniqueHandle doneOwner(done);
    std::thread worker([&] {
        const bool started = SUCCEEDED(::CoInitializeEx(nullptr, model));
        EXPECT_TRUE(started);
        if (started) {
            work();
            ::CoUninitialize();
        }
        ::SetEvent(done);
    });
    while (::MsgWaitForMultipleObjects(1, &done, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) {
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&message);
    }
    worker.join();
}

// A pointer to `object` marshaled for another apartment of this process.
IStream* marshaled(_DBInterface* object) {
    IStream* stream = nullptr;
    EXPECT_EQ(S_OK, ::CoMarshalInterThreadInterfaceInStream(kDBInterfaceIid, object, &stream));
    return stream;
}

// What another apartment does with the object: members through the virtual table and
// through IDispatch, and a member that raises, whose error info must come along.
void useFromHere(_DBInterface* db, const wchar_t* connect) {
    short status = -1;
    UniqueBstr text = bstr(connect);
    EXPECT_EQ(S_OK, db->DBConnect(text.get(), &status));
    EXPECT_EQ(0, status);
    UniqueBstr stored;
    EXPECT_EQ(S_OK, db->ConnectString(stored.put()));
    EXPECT_EQ(connect, comkit::text(stored.get()));

    short page = 0, count = -1;
    EXPECT_EQ(S_OK, db->get_HandleCnt(&page, &count));
    EXPECT_EQ(0, count);

    ComPtr<IDispatch> dispatch;
    ASSERT_EQ(S_OK, db->QueryInterface(IID_IDispatch, dispatch.put_void()));
    DispatchResult length = invoke(dispatch.get(), dispidOf(dispatch.get(), L"CSLen"), {});
    EXPECT_EQ(S_OK, length.hr);
    EXPECT_EQ(VT_I2, V_VT(length.value.get()));
    EXPECT_EQ(static_cast<short>(wcslen(connect)), V_I2(length.value.get()));

    // A null name has no text: the type-mismatch error, by virtual table and by dispatch.
    VARIANT from = nullArg();
    UniqueBstr to = bstr(L"TO.PV");
    VARIANT toArg = stringArg(to.get());
    BSTR moved = nullptr;
    takeErrorInfo();  // nothing of an earlier call may pass for this one's
    EXPECT_EQ(static_cast<HRESULT>(0x800A000D), db->MoveTags(from, toArg, 0, 0, &moved));
    EXPECT_EQ(nullptr, moved);
    // Windows' channel carries the object's error info back with a failed call; Wine 8's
    // carries none across apartments, so through the virtual table only the code is sure
    // to arrive here. What does arrive must be the member's.
    ErrorInfo info = takeErrorInfo();
    if (info.present) {
        EXPECT_EQ(L"Type mismatch", info.description);
        EXPECT_EQ(L"Vantry.DBInterface", info.source);
    }

    DispatchResult raised = invoke(dispatch.get(), 0x60030025, {nullArg(), stringArg(to.get()), shortArg(0), shortArg(0)});
    EXPECT_EQ(DISP_E_EXCEPTION, raised.hr);
    EXPECT_EQ(static_cast<HRESULT>(0x800A000D), raised.scode);
    EXPECT_EQ(L"Type mismatch", raised.description);
    EXPECT_EQ(L"Vantry.DBInterface", raised.source);
}

class Apartments : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(S_OK, vantryDll().registerServer()); }
    void SetUp() override {
        ASSERT_EQ(S_OK, ::CoCreateInstance(kDBInterfaceClsid, nullptr, CLSCTX_INPROC_SERVER, kDBInterfaceIid,
                                           db.put_void()));
    }
    ComPtr<_DBInterface> db;
};

TEST_F(Apartments, AnObjectOfThisApartmentServesAnotherSingleThreadedOne) {
    IStream* stream = marshaled(db.get());
    ASSERT_TRUE(stream);
    runInApartment(COINIT_APARTMENTTHREADED, [&] {
        ComPtr<_DBInterface> proxy;
        ASSERT_EQ(S_OK, ::CoGetInterfaceAndReleaseStream(stream, kDBInterfaceIid, proxy.put_void()));
        EXPECT_NE(db.get(), proxy.get()) << "a proxy, not the object itself";
        useFromHere(proxy.get(), L"plant=from another STA");
    });
    // The calls ran on the object here.
    UniqueBstr stored;
    ASSERT_EQ(S_OK, db->ConnectString(stored.put()));
    EXPECT_EQ(L"plant=from another STA", comkit::text(stored.get()));
}

TEST_F(Apartments, AnObjectOfThisApartmentServesTheMultithreadedOne) {
    IStream* stream = marshaled(db.get());
    ASSERT_TRUE(stream);
    runInApartment(COINIT_MULTITHREADED, [&] {
        ComPtr<_DBInterface> proxy;
        ASSERT_EQ(S_OK, ::CoGetInterfaceAndReleaseStream(stream, kDBInterfaceIid, proxy.put_void()));
        useFromHere(proxy.get(), L"plant=from the MTA");
    });
}

// Wine's host apartment keeps the class factory it took for a multithreaded creator until
// the process ends (DllCanUnloadNow then rightly says S_FALSE), so this test runs in a
// process of its own.
TEST_F(Apartments, AnObjectCreatedFromTheMultithreadedApartmentLivesInAnApartmentOfItsOwn) {
    runInApartment(COINIT_MULTITHREADED, [&] {
        for (REFIID iid : {kDBInterfaceIid, IID_IDispatch}) {
            ComPtr<IUnknown> object;
            ASSERT_EQ(S_OK, ::CoCreateInstance(kDBInterfaceClsid, nullptr, CLSCTX_INPROC_SERVER, iid,
                                               object.put_void()));
        }
        ComPtr<_DBInterface> created;
        ASSERT_EQ(S_OK, ::CoCreateInstance(kDBInterfaceClsid, nullptr, CLSCTX_INPROC_SERVER, kDBInterfaceIid,
                                           created.put_void()));
        useFromHere(created.get(), L"plant=made in the MTA");
    });
}

}  // namespace
}  // namespace vantry::comtest
