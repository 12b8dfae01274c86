// docs/members.md, the page authors' reference, against the type library: one heading per
// member of each class, in virtual-table order, with the parameters, their passing and types,
// and the result as the library declares them.
#include <windows.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "ComClientKit.h"
#include "InterfaceTables.h"
#include "automation/BStr.h"
#include "platform/win32/WinHandles.h"

namespace vantry::comtest {
namespace {

using win32::ComPtr;

// Stops at the first null character and needs a non-null pointer; signature tests each name before
// passing it.
std::string narrow(const wchar_t* text) { return toUtf8(BStr(text, text + wcslen(text))); }

// A parameter's or result's type as VBScript names it.
std::string scriptType(const TYPEDESC& type) {
    // One pointer level is dropped, so a by-reference short and a short result both read as
    // Integer; signature adds the ByRef itself.
    const TYPEDESC& base = type.vt == VT_PTR ? *type.lptdesc : type;
    switch (base.vt) {
        case VT_I2: return "Integer";
        case VT_BSTR: return "String";
        case VT_VARIANT: return "Variant";
        // A type without a script name shows up as its number in the failed comparison.
        default: return "vt " + std::to_string(base.vt);
    }
}

// The heading that the reference must have for one member of the virtual-table half.
std::string signature(ITypeInfo* info, UINT index) {
    FUNCDESC* func = nullptr;
    // Text that matches no heading turns a failed read into a reported mismatch.
    if (FAILED(info->GetFuncDesc(index, &func))) return "<no FUNCDESC>";
    // One slot for the member and one per parameter. They start as null, so names that GetNames
    // does not fill come out as "?" and can still go to SysFreeString, which ignores null.
    std::vector<BSTR> names(static_cast<size_t>(func->cParams) + 1, nullptr);
    UINT found = 0;
    info->GetNames(func->memid, names.data(), static_cast<UINT>(names.size()), &found);
    std::string text = names[0] ? narrow(names[0]) : "?";
    std::string result, params;
    for (SHORT p = 0; p < func->cParams; ++p) {
        const ELEMDESC& param = func->lprgelemdescParam[p];
        const std::string name = static_cast<UINT>(p + 1) < found && names[static_cast<size_t>(p + 1)] ? narrow(names[static_cast<size_t>(p + 1)]) : "?";
        // Must come before the VT_PTR test: the result is a pointer too and would otherwise be
        // listed as a ByRef parameter.
        if (param.paramdesc.wParamFlags & PARAMFLAG_FRETVAL) {
            result = " As " + scriptType(param.tdesc);
            continue;
        }
        if (!params.empty()) params += ", ";
        if (param.tdesc.vt == VT_PTR) params += "ByRef ";
        params += name + " As " + scriptType(param.tdesc);
    }
    text += "(" + params + ")" + result;
    // The backticks enclose the signature only, as in `Name(ByRef a As Integer, b As String) As
    // Variant`, and a property get has its mark after them.
    if (func->invkind == INVOKE_PROPERTYGET) text = "`" + text + "` (property)";
    else text = "`" + text + "`";
    for (BSTR name : names) ::SysFreeString(name);
    info->ReleaseFuncDesc(func);
    return text;
}

std::vector<std::string> librarySignatures(ITypeLib* library, REFIID iid) {
    ComPtr<ITypeInfo> dispatch, vtable;
    HREFTYPE ref = 0;
    TYPEATTR* attr = nullptr;
    // The calls run in order and stop at the first failure, so ref and vtable are set before they
    // are used.
    if (FAILED(library->GetTypeInfoOfGuid(iid, dispatch.put())) ||
        FAILED(dispatch->GetRefTypeOfImplType(static_cast<UINT>(-1), &ref)) ||
        FAILED(dispatch->GetRefTypeInfo(ref, vtable.put())) || FAILED(vtable->GetTypeAttr(&attr)))
        return {"<cannot read the interface>"};
    // Copied out first, because attr may not be read after its release.
    const UINT count = attr->cFuncs;
    vtable->ReleaseTypeAttr(attr);
    std::vector<std::string> signatures;
    for (UINT i = 0; i < count; ++i) signatures.push_back(signature(vtable.get(), i));
    return signatures;
}

// The "### " headings of the reference, by the "## `ProgID`" section they stand in.
std::map<std::string, std::vector<std::string>> documentedSignatures() {
    std::ifstream file(VANTRY_MEMBERS_DOC);
    std::map<std::string, std::vector<std::string>> sections;
    std::string line, section;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A "### " line cannot match here, since its third character is not a space. The backticks
        // around the ProgID stay in the key.
        if (line.rfind("## ", 0) == 0) section = line.substr(3);
        else if (line.rfind("### ", 0) == 0) sections[section].push_back(line.substr(4));
    }
    return sections;
}

class MembersReference : public ::testing::Test {
protected:
    void SetUp() override {
        // REGKIND_NONE loads the file without registering it.
        ASSERT_EQ(S_OK, ::LoadTypeLibEx(comkit::windowsPath(VANTRY_TLB_PATH).c_str(), REGKIND_NONE, library.put()));
        documented = documentedSignatures();
        // An unreadable file yields an empty map; failing here keeps the test body from running.
        ASSERT_FALSE(documented.empty()) << "cannot read " << VANTRY_MEMBERS_DOC;
    }
    ComPtr<ITypeLib> library;
    std::map<std::string, std::vector<std::string>> documented;
};

TEST_F(MembersReference, ListsEveryDBInterfaceMemberAsTheTypeLibraryDeclaresIt) {
    // The vectors must agree in order and length. A missing section makes operator[] return an
    // empty list, which then differs from the library's.
    EXPECT_EQ(librarySignatures(library.get(), kDBInterfaceIid), documented["`Vantry.DBInterface`"]);
}

TEST_F(MembersReference, ListsEveryZelvanInfoMemberAsTheTypeLibraryDeclaresIt) {
    EXPECT_EQ(librarySignatures(library.get(), kZelvanInfoIid), documented["`Vantry.ZelvanInfo`"]);
}

}  // namespace
}  // namespace vantry::comtest
