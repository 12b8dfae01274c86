// The member tables that IDispatch is generated from, entry by entry against the compiled
// type library: the same members in the same order, with the same names, dispatch ids,
// kinds, parameters and results, so that the two never drift apart; and the join by name
// that builds them.
#include <windows.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "ComClientKit.h"
#include "Vantry_h.h"
#include "automation/AutomationError.h"
#include "com/InterfaceMembers.h"
#include "platform/win32/WinHandles.h"

namespace vantry::dispatchtest {
namespace {

using com::Member;
using com::MemberTable;
using com::ParamKind;
using com::ResultKind;
using win32::ComPtr;
using win32::UniqueBstr;

// Each wide character is cut to a single char, which keeps only ASCII names intact; the result
// serves as a label in failure traces and takes no part in a comparison.
std::string narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

// A FUNCDESC handed back when the scope ends.
struct FuncDesc {
    FuncDesc(ITypeInfo* typeInfo, UINT index) : info(typeInfo) { EXPECT_EQ(S_OK, info->GetFuncDesc(index, &desc)); }
    ~FuncDesc() {
        if (desc) info->ReleaseFuncDesc(desc);
    }
    ITypeInfo* info;
    FUNCDESC* desc = nullptr;
};

// The virtual-table half of a dual interface in the compiled library.
ComPtr<ITypeInfo> interfaceHalf(REFIID iid) {
    ComPtr<ITypeLib> library;
    // REGKIND_NONE loads the library from its path without registering it, so the test changes
    // nothing on the machine and does not depend on an earlier registration.
    EXPECT_EQ(S_OK, ::LoadTypeLibEx(comkit::windowsPath(VANTRY_TLB_PATH).c_str(), REGKIND_NONE, library.put()));
    ComPtr<ITypeInfo> dispatch, vtable;
    if (!library) return vtable;
    EXPECT_EQ(S_OK, library->GetTypeInfoOfGuid(iid, dispatch.put()));
    HREFTYPE ref = 0;
    // For a dual interface, index -1 asks the dispatch half for a reference to its virtual-table
    // half. On failure the returned pointer stays null, and the callers stop on that with
    // ASSERT_TRUE.
    if (dispatch && SUCCEEDED(dispatch->GetRefTypeOfImplType(static_cast<UINT>(-1), &ref))) {
        EXPECT_EQ(S_OK, dispatch->GetRefTypeInfo(ref, vtable.put()));
    }
    return vtable;
}

// The type and flags a parameter of this kind has in the library.
void expectParam(const ELEMDESC& elem, ParamKind kind) {
    const TYPEDESC& t = elem.tdesc;
    // The flags are compared as a whole below, not bit by bit, so an extra flag in the library,
    // such as one marking a parameter optional, fails the test too. An in-out short must have
    // exactly 1 | 2 = 3.
    const USHORT flags = elem.paramdesc.wParamFlags;
    switch (kind) {
    case ParamKind::Short:
        EXPECT_EQ(VT_I2, t.vt);
        EXPECT_EQ(PARAMFLAG_FIN, flags);
        break;
    case ParamKind::ShortInOut:
        // Fatal, because lptdesc is a member of a union and holds a valid pointer only when the
        // type is VT_PTR.
        ASSERT_EQ(VT_PTR, t.vt);
        EXPECT_EQ(VT_I2, t.lptdesc->vt);
        EXPECT_EQ(PARAMFLAG_FIN | PARAMFLAG_FOUT, flags);
        break;
    case ParamKind::String:
        EXPECT_EQ(VT_BSTR, t.vt);
        EXPECT_EQ(PARAMFLAG_FIN, flags);
        break;
    case ParamKind::Variant:
        EXPECT_EQ(VT_VARIANT, t.vt);
        EXPECT_EQ(PARAMFLAG_FIN, flags);
        break;
    }
}

// In the virtual-table half a method returns an HRESULT, so its result appears as a trailing
// pointer parameter marked out and retval (2 | 8 = 10). Call this only for a member that has a
// result: ResultKind::None would be taken for a Variant.
void expectResult(const ELEMDESC& elem, ResultKind kind) {
    ASSERT_EQ(VT_PTR, elem.tdesc.vt);
    const VARTYPE wanted = kind == ResultKind::Short ? VT_I2 : kind == ResultKind::String ? VT_BSTR : VT_VARIANT;
    EXPECT_EQ(wanted, elem.tdesc.lptdesc->vt);
    EXPECT_EQ(PARAMFLAG_FOUT | PARAMFLAG_FRETVAL, elem.paramdesc.wParamFlags);
}

void expectTableMatchesLibrary(const MemberTable& table, REFIID iid) {
    ComPtr<ITypeInfo> info = interfaceHalf(iid);
    ASSERT_TRUE(info);
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(S_OK, info->GetTypeAttr(&attr));
    // Copied out so that the attributes can be released before the next assertion, which may leave
    // the function early.
    const UINT functions = attr->cFuncs;
    info->ReleaseTypeAttr(attr);
    // The counts must agree before the loop, which uses a table entry's position as the library's
    // function index.
    ASSERT_EQ(functions, static_cast<UINT>(table.end() - table.begin())) << "one entry per member";

    UINT index = 0;
    for (const Member& m : table) {
        SCOPED_TRACE(narrow(m.name));
        FuncDesc f(info.get(), index++);
        ASSERT_TRUE(f.desc);
        UniqueBstr name;
        ASSERT_EQ(S_OK, info->GetDocumentation(f.desc->memid, name.put(), nullptr, nullptr, nullptr));
        EXPECT_EQ(std::wstring(m.name), comkit::text(name.get())) << "entries in virtual-table order";
        EXPECT_EQ(f.desc->memid, m.id);
        EXPECT_EQ(f.desc->invkind, m.kind);
        const bool hasResult = m.result != ResultKind::None;
        // The library counts the result among the parameters: a member with two parameters and a
        // result has cParams 3, with the result at index 2. The check is fatal because the indexes
        // used below rely on it.
        ASSERT_EQ(static_cast<size_t>(f.desc->cParams), m.paramCount + (hasResult ? 1 : 0));
        for (size_t p = 0; p < m.paramCount; ++p) {
            SCOPED_TRACE("parameter " + std::to_string(p));
            expectParam(f.desc->lprgelemdescParam[p], m.params[p]);
        }
        if (hasResult) expectResult(f.desc->lprgelemdescParam[m.paramCount], m.result);
    }
}

TEST(MemberTables, DBInterfaceAgreesWithTheTypeLibrary) {
    expectTableMatchesLibrary(com::dbInterfaceMembers(), IID__DBInterface);
}

TEST(MemberTables, ZelvanInfoAgreesWithTheTypeLibrary) {
    expectTableMatchesLibrary(com::zelvanInfoMembers(), IID__ZelvanInfo);
}

// The table joins each method to the library's member of its name: the order of the list
// does not matter, and a method offered under another member's name (two of the same
// signature swapped) or a list that leaves one out is refused when the table is built.
TEST(MemberTables, MethodsAreJoinedByName) {
    using I = _ZelvanInfo;
    ComPtr<ITypeInfo> info = interfaceHalf(IID__ZelvanInfo);
    ASSERT_TRUE(info);
    const auto reordered = std::array{
        VANTRY_MEMBER(I, NodeNum),     VANTRY_MEMBER(I, OrdoServerName), VANTRY_MEMBER(I, OrdoServer),
        VANTRY_MEMBER(I, TraskPort),   VANTRY_MEMBER(I, SQLPort),        VANTRY_MEMBER(I, NumDataSources),
        VANTRY_MEMBER(I, DebugPrint),  VANTRY_MEMBER(I, DebugMessage),   VANTRY_MEMBER(I, DebugAssert)};
    const MemberTable joined(info.get(), reordered);
    const MemberTable& built = com::zelvanInfoMembers();
    ASSERT_EQ(built.end() - built.begin(), joined.end() - joined.begin());
    for (const Member* a = built.begin(), *b = joined.begin(); a != built.end(); ++a, ++b) {
        SCOPED_TRACE(narrow(a->name));
        EXPECT_EQ(std::wstring(a->name), std::wstring(b->name));
        EXPECT_EQ(a->id, b->id);
        EXPECT_EQ(a->call, b->call) << "each name calls its own method";
    }

    auto swapped = reordered;
    swapped[0] = com::memberCode<&I::TraskPort>(L"NodeNum");
    swapped[3] = com::memberCode<&I::NodeNum>(L"TraskPort");
    auto missingOne = reordered;
    missingOne[8] = VANTRY_MEMBER(I, DebugMessage);
    const auto anotherInterface = std::array{VANTRY_MEMBER(_DBInterface, get_DefaultDomain)};
    EXPECT_THROW(MemberTable(info.get(), swapped), AutomationError);
    EXPECT_THROW(MemberTable(info.get(), missingOne), AutomationError);
    EXPECT_THROW(MemberTable(info.get(), anotherInterface), AutomationError);
}

}  // namespace
}  // namespace vantry::dispatchtest
