// The compiled type library file, read with LoadTypeLib, against the published tables.
#include <windows.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include "ComClientKit.h"
#include "InterfaceTables.h"
#include "TypeLibraryChecks.h"
#include "platform/win32/WinHandles.h"

namespace vantry::comtest {
namespace {

class TypeLibraryFile : public ::testing::Test {
protected:
    void SetUp() override {
        // REGKIND_NONE reads the file without registering it, so the run leaves the machine's
        // registry as it was. A failed load is a fatal failure in SetUp, which makes the framework
        // skip the test body, so no test goes on to query a null library.
        ASSERT_EQ(S_OK, ::LoadTypeLibEx(comkit::windowsPath(VANTRY_TLB_PATH).c_str(), REGKIND_NONE, library.put()));
    }
    win32::ComPtr<ITypeLib> library;
};

TEST_F(TypeLibraryFile, IsVantryOnePointZeroInEnglish) { expectLibrary(library.get()); }

TEST_F(TypeLibraryFile, DBInterfaceMembersMatchTheTable) {
    expectDualInterface(library.get(), kDBInterfaceIid, L"_DBInterface", dbInterfaceMembers());
}

TEST_F(TypeLibraryFile, ZelvanInfoMembersMatchTheTable) {
    expectDualInterface(library.get(), kZelvanInfoIid, L"_ZelvanInfo", zelvanInfoMembers());
}

TEST_F(TypeLibraryFile, BothClassesAreCreatableWithTheirDefaultInterface) {
    // Each class is paired with the same IID constant as the member table test of its interface,
    // so both checks concern one interface.
    expectCoclass(library.get(), kDBInterfaceClsid, L"DBInterface", kDBInterfaceIid);
    expectCoclass(library.get(), kZelvanInfoClsid, L"ZelvanInfo", kZelvanInfoIid);
}

}  // namespace
}  // namespace vantry::comtest
