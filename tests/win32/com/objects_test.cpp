// Creating the two classes, what their objects answer to QueryInterface, the type library
// as the DLL and its objects hand it out, and the module's unload and factory rules.
#include <windows.h>
#include <oleauto.h>
#include <ocidl.h>

#include <gtest/gtest.h>

#include "ComClient.h"
#include "InterfaceTables.h"
#include "TypeLibraryChecks.h"

namespace vantry::comtest {
namespace {

// Exercises the DLL by two routes: COM's own lookup, which needs the registration made once in
// SetUpTestSuite, and the entry points reached directly through vantryDll(). The tests share one
// process and so one module-wide count of objects, factories and locks. Every pointer therefore
// has to be released before its test ends, or the unload checks, which begin and end by expecting
// S_OK, would fail for a reason that lies in another test.
class Objects : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(S_OK, vantryDll().registerServer()); }
};

// EXPECT is used because ASSERT returns without a value and cannot stand in a function that
// returns one. After a failure the pointer comes back null, so callers that go on to use it check
// it first.
ComPtr<IDispatch> createByProgId(const wchar_t* progId) {
    CLSID clsid{};
    EXPECT_EQ(S_OK, ::CLSIDFromProgID(progId, &clsid));
    ComPtr<IDispatch> object;
    EXPECT_EQ(S_OK, ::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, object.put_void()));
    return object;
}

TEST_F(Objects, AreCreatedByProgIdAndByClsid) {
    for (const wchar_t* progId : {L"Vantry.DBInterface", L"Vantry.ZelvanInfo"}) {
        EXPECT_TRUE(createByProgId(progId)) << progId;
    }
    ComPtr<_DBInterface> db;
    EXPECT_EQ(S_OK, ::CoCreateInstance(kDBInterfaceClsid, nullptr, CLSCTX_INPROC_SERVER, kDBInterfaceIid,
                                       db.put_void()));
    ComPtr<_ZelvanInfo> zelvan;
    EXPECT_EQ(S_OK, ::CoCreateInstance(kZelvanInfoClsid, nullptr, CLSCTX_INPROC_SERVER, kZelvanInfoIid,
                                       zelvan.put_void()));
    EXPECT_TRUE(db);
    EXPECT_TRUE(zelvan);
}

TEST_F(Objects, EachRequestGivesANewIndependentObject) {
    ComPtr<_DBInterface> first, second;
    ASSERT_EQ(S_OK, ::CoCreateInstance(kDBInterfaceClsid, nullptr, CLSCTX_INPROC_SERVER, kDBInterfaceIid,
                                       first.put_void()));
    ASSERT_EQ(S_OK, ::CoCreateInstance(kDBInterfaceClsid, nullptr, CLSCTX_INPROC_SERVER, kDBInterfaceIid,
                                       second.put_void()));
    EXPECT_NE(first.get(), second.get());
    short status = -1;
    // The string goes into the first object only. If the two shared any storage for it, the second
    // would answer "plant=first" below instead of an empty string. The status is passed because
    // the method needs somewhere to write it; its value plays no part in this test.
    UniqueBstr connect = bstr(L"plant=first");
    ASSERT_EQ(S_OK, first->DBConnect(connect.get(), &status));
    UniqueBstr stored;
    ASSERT_EQ(S_OK, second->ConnectString(stored.put()));
    EXPECT_EQ(L"", text(stored.get()));
}

TEST_F(Objects, AnswerQueryInterfaceForTheirInterfacesOnly) {
    struct Case {
        const wchar_t* progId;
        GUID own, other;
    };
    for (const Case& c : {Case{L"Vantry.DBInterface", kDBInterfaceIid, kZelvanInfoIid},
                          Case{L"Vantry.ZelvanInfo", kZelvanInfoIid, kDBInterfaceIid}}) {
        // The ProgIDs are plain ASCII, so copying them character by character into a narrow string
        // loses nothing.
        SCOPED_TRACE(std::string(c.progId, c.progId + wcslen(c.progId)));
        ComPtr<IDispatch> object = createByProgId(c.progId);
        ASSERT_TRUE(object);
        for (REFIID iid : {IID_IUnknown, IID_IDispatch, c.own, IID_ISupportErrorInfo}) {
            ComPtr<IUnknown> found;
            EXPECT_EQ(S_OK, object->QueryInterface(iid, found.put_void()));
        }
        // The other class's interface heads this list, so neither object may answer for its
        // sibling. Without IMarshal, COM falls back on standard marshaling.
        for (REFIID iid : {c.other, IID_IClassFactory, IID_IPersist, IID_IConnectionPointContainer,
                           IID_IPersistStream, IID_IMarshal}) {
            // Starts as a non-null value so that clearing it can be observed; a pointer that began
            // as null would pass even if left untouched. It is a raw pointer because a ComPtr
            // would try to release the made-up address.
            IUnknown* found = reinterpret_cast<IUnknown*>(1);
            EXPECT_EQ(E_NOINTERFACE, object->QueryInterface(iid, reinterpret_cast<void**>(&found)));
            EXPECT_EQ(nullptr, found) << "the out pointer is cleared";
        }
        EXPECT_EQ(E_POINTER, object->QueryInterface(IID_IUnknown, nullptr));

        // One identity, whichever interface asks.
        ComPtr<IUnknown> a, b;
        ComPtr<ISupportErrorInfo> errors = object.try_query<ISupportErrorInfo>(IID_ISupportErrorInfo);
        ASSERT_TRUE(errors);
        object->QueryInterface(IID_IUnknown, a.put_void());
        errors->QueryInterface(IID_IUnknown, b.put_void());
        EXPECT_EQ(a.get(), b.get());
        // Both answers are compared exactly, since S_FALSE is a success code as well and SUCCEEDED
        // could not tell them apart.
        EXPECT_EQ(S_OK, errors->InterfaceSupportsErrorInfo(c.own));
        EXPECT_EQ(S_FALSE, errors->InterfaceSupportsErrorInfo(c.other));
    }
}

TEST_F(Objects, HandOutTheTypeLibrarysDispatchTypeInfo) {
    struct Case {
        const wchar_t* progId;
        const std::vector<Member>& members;
        GUID iid;
    };
    for (const Case& c : {Case{L"Vantry.DBInterface", dbInterfaceMembers(), kDBInterfaceIid},
                          Case{L"Vantry.ZelvanInfo", zelvanInfoMembers(), kZelvanInfoIid}}) {
        SCOPED_TRACE(std::string(c.progId, c.progId + wcslen(c.progId)));
        ComPtr<IDispatch> object = createByProgId(c.progId);
        ASSERT_TRUE(object);
        UINT count = 0;
        EXPECT_EQ(S_OK, object->GetTypeInfoCount(&count));
        // IDispatch knows only the counts 0 and 1, so index 0 is the valid one and index 1, tried
        // below, is the first that must be refused.
        EXPECT_EQ(1u, count);
        ComPtr<ITypeInfo> info;
        ASSERT_EQ(S_OK, object->GetTypeInfo(0, LOCALE_USER_DEFAULT, info.put()));
        expectDispatchMembers(info.get(), c.members);
        ComPtr<ITypeInfo> missing;
        EXPECT_EQ(DISP_E_BADINDEX, object->GetTypeInfo(1, LOCALE_USER_DEFAULT, missing.put()));

        // Names resolve as the table has them; an unknown one does not.
        for (const Member& m : c.members) EXPECT_EQ(m.id, dispidOf(object.get(), m.name));
        // GetIDsOfNames is declared with non-const strings although names are input only, hence
        // the cast.
        LPOLESTR unknown[] = {const_cast<LPOLESTR>(L"NoSuchMember")};
        DISPID id = 0;
        EXPECT_EQ(DISP_E_UNKNOWNNAME, object->GetIDsOfNames(IID_NULL, unknown, 1, LOCALE_USER_DEFAULT, &id));
    }
}

TEST_F(Objects, TheDllCarriesTheTypeLibraryAsItsFirstResource) {
    ComPtr<ITypeLib> library;
    // A path without a resource number makes the loader take the first type library resource in
    // the DLL. REGKIND_NONE keeps the load from writing to the registry, so the test reads the
    // file without altering the registration.
    ASSERT_EQ(S_OK, ::LoadTypeLibEx(vantryDll().path.c_str(), REGKIND_NONE, library.put()));
    expectLibrary(library.get());
    expectDualInterface(library.get(), kDBInterfaceIid, L"_DBInterface", dbInterfaceMembers());
    expectDualInterface(library.get(), kZelvanInfoIid, L"_ZelvanInfo", zelvanInfoMembers());
    expectCoclass(library.get(), kDBInterfaceClsid, L"DBInterface", kDBInterfaceIid);
    expectCoclass(library.get(), kZelvanInfoClsid, L"ZelvanInfo", kZelvanInfoIid);
}

TEST_F(Objects, CanUnloadNowFollowsObjectsFactoriesAndLocks) {
    VantryDll& dll = vantryDll();
    // The count has to start at zero, otherwise the S_FALSE answers below could come from a
    // leftover object and would prove nothing about the factory, object or lock.
    ASSERT_EQ(S_OK, dll.canUnloadNow()) << "no object of an earlier test may be left";

    ComPtr<IClassFactory> factory;
    ASSERT_EQ(S_OK, dll.getClassObject(kDBInterfaceClsid, IID_IClassFactory, factory.put_void()));
    EXPECT_EQ(S_FALSE, dll.canUnloadNow()) << "a held factory";

    ComPtr<IDispatch> object;
    ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_IDispatch, object.put_void()));
    EXPECT_EQ(S_OK, factory->LockServer(TRUE));
    // With the factory gone, only the object and the lock hold the module; each is then dropped in
    // turn to show that it counts by itself.
    factory.reset();
    EXPECT_EQ(S_FALSE, dll.canUnloadNow()) << "an object and a lock";
    object.reset();
    EXPECT_EQ(S_FALSE, dll.canUnloadNow()) << "a lock";

    // The lock was taken through a factory that no longer exists. A new one can undo it because
    // the lock belongs to the module and not to the factory that set it.
    ASSERT_EQ(S_OK, dll.getClassObject(kDBInterfaceClsid, IID_IClassFactory, factory.put_void()));
    EXPECT_EQ(S_OK, factory->LockServer(FALSE));
    factory.reset();
    EXPECT_EQ(S_OK, dll.canUnloadNow());

    ComPtr<IDispatch> zelvan;
    ASSERT_EQ(S_OK, ::CoCreateInstance(kZelvanInfoClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                       zelvan.put_void()));
    EXPECT_EQ(S_FALSE, dll.canUnloadNow()) << "an object made through the registration";
    zelvan.reset();
    EXPECT_EQ(S_OK, dll.canUnloadNow());
}

TEST_F(Objects, FactoriesServeTheirClassesOnlyAndRefuseAggregation) {
    VantryDll& dll = vantryDll();
    for (REFCLSID clsid : {kDBInterfaceClsid, kZelvanInfoClsid}) {
        ComPtr<IClassFactory> factory;
        ASSERT_EQ(S_OK, dll.getClassObject(clsid, IID_IClassFactory, factory.put_void()));
        ComPtr<IUnknown> outer;
        // Any live object serves as the outer one, since a non-null outer pointer is what asks for
        // aggregation.
        ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_IUnknown, outer.put_void()));
        // Non-null at first, so that the null check after the refusal means something.
        IUnknown* aggregated = reinterpret_cast<IUnknown*>(1);
        EXPECT_EQ(CLASS_E_NOAGGREGATION,
                  factory->CreateInstance(outer.get(), IID_IUnknown, reinterpret_cast<void**>(&aggregated)));
        EXPECT_EQ(nullptr, aggregated);
        ComPtr<IUnknown> wrong;
        // IClassFactory belongs to the factory and not to the objects it makes, so creation has to
        // fail here even though the class itself is served.
        EXPECT_EQ(E_NOINTERFACE, factory->CreateInstance(nullptr, IID_IClassFactory, wrong.put_void()));
        EXPECT_EQ(E_POINTER, factory->CreateInstance(nullptr, IID_IUnknown, nullptr));
    }
    ComPtr<IClassFactory> none;
    // A well-formed GUID that names the type library and no class.
    EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, dll.getClassObject(kLibId, IID_IClassFactory, none.put_void()));
    // The loop's pointers are released by now, so S_OK also shows that the refused creations left
    // nothing counted.
    EXPECT_EQ(S_OK, dll.canUnloadNow());
}

TEST_F(Objects, TheModuleStaysLoadedForTheLifeOfTheProcess) {
    const std::wstring& path = vantryDll().path;
    HMODULE extra = ::LoadLibraryW(path.c_str());
    ASSERT_TRUE(extra);
    // One LoadLibraryW adds one reference and this takes away up to eight, so a module kept only
    // by its load count would be gone and GetModuleHandleW would return null.
    for (int i = 0; i < 8; ++i) ::FreeLibrary(extra);  // far more than anyone loaded it
    EXPECT_TRUE(::GetModuleHandleW(path.c_str()));
    ::CoFreeUnusedLibraries();
    // CoFreeUnusedLibraries drops the DLLs that answer S_OK to DllCanUnloadNow, and no object is
    // alive at this point to prevent it.
    EXPECT_TRUE(::GetModuleHandleW(path.c_str()));
    // Goes beyond the handle check: code in the module still has to run.
    EXPECT_TRUE(createByProgId(L"Vantry.DBInterface"));
}

}  // namespace
}  // namespace vantry::comtest
