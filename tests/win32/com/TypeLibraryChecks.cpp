/*
 * Reads a loaded type library through ITypeLib and ITypeInfo and compares it with expected tables,
 * recording each difference as a gtest failure. expectDualInterface starts from the dispatch half,
 * follows it to the virtual-table half and on to the base interface, then checks both halves
 * against one member table. Descriptors belong to the type info that handed them out, so scope
 * guards return them even when an ASSERT leaves early. An ASSERT leaves only the function it
 * stands in: the caller goes on with its next statement.
 */
#include "TypeLibraryChecks.h"

#include <gtest/gtest.h>
#include <oleauto.h>

#include <string>

#include "ComClientKit.h"
#include "platform/win32/WinHandles.h"

namespace vantry::comtest {
namespace {

using win32::ComPtr;
using win32::UniqueBstr;
using comkit::text;

// expectDualInterface compares this GUID alone, so the version of the imported library is left
// open.
const GUID kStdole2 = {0x00020430, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// TYPEATTR and FUNCDESC handed back when the scope ends. Callers check ok() before the first
// dereference, so a failed read ends the check instead of crashing the suite.
struct TypeAttr {
    // ASSERT returns from its function and cannot stand in a constructor, hence EXPECT here and
    // ok() for the caller. Keep one guard per descriptor: a copy would release it a second time.
    explicit TypeAttr(ITypeInfo* typeInfo) : info(typeInfo) { EXPECT_EQ(S_OK, info->GetTypeAttr(&attr)); }
    ~TypeAttr() {
        if (attr) info->ReleaseTypeAttr(attr);
    }
    bool ok() const { return attr != nullptr; }
    const TYPEATTR* operator->() const { return attr; }
    // Borrowed without AddRef, so the ComPtr that holds the type info must be declared before the
    // guard and thus be destroyed after it.
    ITypeInfo* info;
    TYPEATTR* attr = nullptr;
};

// The same guard for one function. The index is a position from 0 to cFuncs - 1, not a member id.
struct FuncDesc {
    FuncDesc(ITypeInfo* typeInfo, UINT index) : info(typeInfo) { EXPECT_EQ(S_OK, info->GetFuncDesc(index, &desc)); }
    ~FuncDesc() {
        if (desc) info->ReleaseFuncDesc(desc);
    }
    bool ok() const { return desc != nullptr; }
    const FUNCDESC* operator->() const { return desc; }
    ITypeInfo* info;
    FUNCDESC* desc = nullptr;
};

// With the default MEMBERID_NIL this is the name of the type itself. Each lookup also fails the
// test when a help string comes back.
std::wstring nameOf(ITypeInfo* info, MEMBERID id = MEMBERID_NIL) {
    UniqueBstr name, doc;
    EXPECT_EQ(S_OK, info->GetDocumentation(id, name.put(), doc.put(), nullptr, nullptr));
    EXPECT_FALSE(doc) << "no help strings";
    return text(name.get());
}

// Element 0 is the member, the rest its parameters in order. The array has room for a member and
// 15 parameters; GetNames fills no more, so a longer list would compare as cut short.
std::vector<std::wstring> namesOf(ITypeInfo* info, MEMBERID id) {
    BSTR names[16] = {};
    UINT count = 0;
    EXPECT_EQ(S_OK, info->GetNames(id, names, 16, &count));
    std::vector<std::wstring> result;
    for (UINT i = 0; i < count; ++i) {
        // GetNames passes ownership of each string to the caller, so it is freed once its text is
        // in the vector.
        result.push_back(text(names[i]));
        ::SysFreeString(names[i]);
    }
    return result;
}

// The member's name and its parameters' names; in the virtual-table half also the name of
// the [out, retval] result, which scripts never see.
std::vector<std::wstring> expectedNames(const Member& m, bool withResult) {
    std::vector<std::wstring> names{m.name};
    for (const Param& p : m.params) names.push_back(p.name);
    // The result is expected under this one fixed name. A member with two parameters and a result
    // gives four names with withResult set, three without.
    if (withResult && m.result != Result::None) names.push_back(L"Result");
    return names;
}

// Flags are compared for equality, not tested bit by bit, so a parameter that is also marked
// optional or given a default fails.
void expectArg(const ELEMDESC& elem, Arg kind, const wchar_t* name) {
    SCOPED_TRACE(name);
    const TYPEDESC& t = elem.tdesc;
    const USHORT flags = elem.paramdesc.wParamFlags;
    switch (kind) {
        case Arg::ShortIn:
            EXPECT_EQ(VT_I2, t.vt);
            EXPECT_EQ(PARAMFLAG_FIN, flags);
            break;
        case Arg::StringIn:
            EXPECT_EQ(VT_BSTR, t.vt);
            EXPECT_EQ(PARAMFLAG_FIN, flags);
            break;
        case Arg::VariantIn:
            EXPECT_EQ(VT_VARIANT, t.vt);
            EXPECT_EQ(PARAMFLAG_FIN, flags);
            break;
        case Arg::ShortInOut:
            // An in-out short is a pointer to VT_I2. lptdesc shares a union with other fields and
            // means something only under VT_PTR, so both ASSERTs must come before the dereference.
            ASSERT_EQ(VT_PTR, t.vt);
            ASSERT_TRUE(t.lptdesc);
            EXPECT_EQ(VT_I2, t.lptdesc->vt);
            EXPECT_EQ(PARAMFLAG_FIN | PARAMFLAG_FOUT, flags);
            break;
    }
}

VARTYPE resultType(Result r) {
    switch (r) {
        case Result::Short: return VT_I2;
        case Result::String: return VT_BSTR;
        case Result::Variant: return VT_VARIANT;
        case Result::None: break;
    }
    // The dispatch half declares VT_VOID for a member without a result; the virtual-table check
    // asks for a type only when there is one.
    return VT_VOID;
}

// The index of the member with this id and kind among the type's functions, or -1.
int findFunction(ITypeInfo* info, MEMBERID id, INVOKEKIND kind) {
    TypeAttr attr(info);
    // A descriptor that cannot be read also gives -1; the guard has recorded the failure by then.
    if (!attr.ok()) return -1;
    for (UINT i = 0; i < attr->cFuncs; ++i) {
        FuncDesc f(info, i);
        if (!f.ok()) return -1;
        // The id alone is not enough, because the get and put accessors of one property share it.
        if (f->memid == id && f->invkind == kind) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

void expectLibrary(ITypeLib* library) {
    TLIBATTR* attr = nullptr;
    ASSERT_EQ(S_OK, library->GetLibAttr(&attr));
    EXPECT_TRUE(::IsEqualGUID(kLibId, attr->guid));
    EXPECT_EQ(0x409u, attr->lcid);
    // Chosen by the pointer size of the test process: 8 bytes expects SYS_WIN64, 4 bytes
    // SYS_WIN32.
    EXPECT_EQ(sizeof(void*) == 8 ? SYS_WIN64 : SYS_WIN32, attr->syskind);
    EXPECT_EQ(1, attr->wMajorVerNum);
    EXPECT_EQ(0, attr->wMinorVerNum);
    // Only EXPECTs stand between GetLibAttr and this release; an ASSERT among them would return
    // without it.
    library->ReleaseTLibAttr(attr);

    UniqueBstr name, doc;
    // Index -1 asks for the documentation of the library itself instead of one of its types.
    ASSERT_EQ(S_OK, library->GetDocumentation(-1, name.put(), doc.put(), nullptr, nullptr));
    EXPECT_EQ(L"Vantry", text(name.get()));
    EXPECT_FALSE(doc);

    ASSERT_EQ(4u, library->GetTypeInfoCount());
    // The order counts: type i must carry names[i], interfaces before classes.
    const wchar_t* names[] = {L"_DBInterface", L"_ZelvanInfo", L"DBInterface", L"ZelvanInfo"};
    for (UINT i = 0; i < 4; ++i) {
        UniqueBstr typeName, typeDoc;
        EXPECT_EQ(S_OK, library->GetDocumentation(static_cast<INT>(i), typeName.put(), typeDoc.put(), nullptr, nullptr));
        EXPECT_EQ(names[i], text(typeName.get()));
        EXPECT_FALSE(typeDoc) << "no help string on " << i;
    }
}

void expectDualInterface(ITypeLib* library, REFIID iid, const wchar_t* name,
                         const std::vector<Member>& members) {
    SCOPED_TRACE(std::string(name, name + wcslen(name)));
    ComPtr<ITypeInfo> dispatch;
    ASSERT_EQ(S_OK, library->GetTypeInfoOfGuid(iid, dispatch.put()));
    {
        TypeAttr attr(dispatch.get());
        ASSERT_TRUE(attr.ok());
        EXPECT_EQ(TKIND_DISPATCH, attr->typekind);
        // TYPEFLAG_FOLEAUTOMATION is expected on the virtual-table half only. Both comparisons are
        // exact, so an extra flag fails as well.
        const WORD wanted = TYPEFLAG_FDUAL | TYPEFLAG_FHIDDEN | TYPEFLAG_FNONEXTENSIBLE |
                            TYPEFLAG_FDISPATCHABLE;
        EXPECT_EQ(wanted, attr->wTypeFlags);
        EXPECT_EQ(1, attr->wMajorVerNum);
        EXPECT_EQ(0, attr->wMinorVerNum);
    }
    EXPECT_EQ(name, nameOf(dispatch.get()));

    // The interface half, found the way clients find it.
    HREFTYPE ref = 0;
    // On the dispatch half of a dual interface, index -1 is reserved for the reference to its
    // virtual-table half.
    ASSERT_EQ(S_OK, dispatch->GetRefTypeOfImplType(static_cast<UINT>(-1), &ref));
    ComPtr<ITypeInfo> vtable;
    ASSERT_EQ(S_OK, dispatch->GetRefTypeInfo(ref, vtable.put()));
    {
        TypeAttr attr(vtable.get());
        ASSERT_TRUE(attr.ok());
        EXPECT_EQ(TKIND_INTERFACE, attr->typekind);
        EXPECT_TRUE(::IsEqualGUID(iid, attr->guid));
        EXPECT_EQ(1, attr->cImplTypes);
        EXPECT_EQ(static_cast<WORD>(members.size()), attr->cFuncs);
        // Three IUnknown and four IDispatch slots precede the members, while cFuncs counts only
        // the interface's own. Three members with 8-byte pointers give (7 + 3) * 8 = 80 bytes.
        EXPECT_EQ(static_cast<WORD>((7 + members.size()) * sizeof(void*)), attr->cbSizeVft);
        const WORD wanted = TYPEFLAG_FDUAL | TYPEFLAG_FHIDDEN | TYPEFLAG_FNONEXTENSIBLE |
                            TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE;
        EXPECT_EQ(wanted, attr->wTypeFlags);
    }

    // It derives from IDispatch, as the imported stdole2 library declares it.
    HREFTYPE baseRef = 0;
    ASSERT_EQ(S_OK, vtable->GetRefTypeOfImplType(0, &baseRef));
    ComPtr<ITypeInfo> base;
    ASSERT_EQ(S_OK, vtable->GetRefTypeInfo(baseRef, base.put()));
    {
        TypeAttr attr(base.get());
        ASSERT_TRUE(attr.ok());
        EXPECT_TRUE(::IsEqualGUID(IID_IDispatch, attr->guid));
    }
    ComPtr<ITypeLib> baseLibrary;
    UINT baseIndex = 0;
    ASSERT_EQ(S_OK, base->GetContainingTypeLib(baseLibrary.put(), &baseIndex));
    TLIBATTR* baseAttr = nullptr;
    ASSERT_EQ(S_OK, baseLibrary->GetLibAttr(&baseAttr));
    EXPECT_TRUE(::IsEqualGUID(kStdole2, baseAttr->guid)) << "IDispatch comes from stdole2";
    baseLibrary->ReleaseTLibAttr(baseAttr);

    expectVtableMembers(vtable.get(), members);
    expectDispatchMembers(dispatch.get(), members);
}

// The table must be in declaration order, since position i selects both the function and its
// expected slot.
void expectVtableMembers(ITypeInfo* info, const std::vector<Member>& members) {
    TypeAttr attr(info);
    ASSERT_TRUE(attr.ok());
    ASSERT_EQ(members.size(), attr->cFuncs);
    for (UINT i = 0; i < members.size(); ++i) {
        const Member& m = members[i];
        SCOPED_TRACE(std::string(m.name, m.name + wcslen(m.name)));
        FuncDesc f(info, i);
        ASSERT_TRUE(f.ok());
        EXPECT_EQ(m.id, f->memid);
        EXPECT_EQ(m.kind, f->invkind);
        EXPECT_EQ(FUNC_PUREVIRTUAL, f->funckind);
        EXPECT_EQ(CC_STDCALL, f->callconv);
        // oVft is a byte offset: the third member, i = 2, with 4-byte pointers sits at (7 + 2) * 4
        // = 36.
        EXPECT_EQ(static_cast<SHORT>((7 + i) * sizeof(void*)), f->oVft) << "virtual-table slot";
        EXPECT_EQ(VT_HRESULT, f->elemdescFunc.tdesc.vt);
        EXPECT_EQ(0, f->cParamsOpt);
        EXPECT_EQ(0, f->wFuncFlags) << "neither hidden nor restricted";
        EXPECT_EQ(expectedNames(m, true), namesOf(info, m.id));

        // Here the result is a trailing parameter and the return type is HRESULT. Two parameters
        // and a result make a total of 3, with the result at index 2.
        const size_t total = m.params.size() + (m.result == Result::None ? 0 : 1);
        ASSERT_EQ(total, static_cast<size_t>(f->cParams));
        for (size_t p = 0; p < m.params.size(); ++p)
            expectArg(f->lprgelemdescParam[p], m.params[p].kind, m.params[p].name);
        if (m.result != Result::None) {
            const ELEMDESC& r = f->lprgelemdescParam[total - 1];
            ASSERT_EQ(VT_PTR, r.tdesc.vt);
            EXPECT_EQ(resultType(m.result), r.tdesc.lptdesc->vt);
            EXPECT_EQ(PARAMFLAG_FOUT | PARAMFLAG_FRETVAL, r.paramdesc.wParamFlags);
        }
    }
}

void expectDispatchMembers(ITypeInfo* info, const std::vector<Member>& members) {
    // The seven members of IUnknown and IDispatch, then ours.
    TypeAttr attr(info);
    ASSERT_TRUE(attr.ok());
    EXPECT_EQ(7 + members.size(), attr->cFuncs);
    for (const Member& m : members) {
        SCOPED_TRACE(std::string(m.name, m.name + wcslen(m.name)));
        // Looked up by id and kind because the inherited functions are counted in this half too;
        // the order of the members is not checked here.
        int index = findFunction(info, m.id, m.kind);
        ASSERT_GE(index, 0) << "dispatch id and kind";
        FuncDesc f(info, static_cast<UINT>(index));
        ASSERT_TRUE(f.ok());
        EXPECT_EQ(FUNC_DISPATCH, f->funckind);
        // In this half the result is the function's return type, so cParams counts the real
        // parameters alone.
        EXPECT_EQ(resultType(m.result), f->elemdescFunc.tdesc.vt);
        ASSERT_EQ(m.params.size(), static_cast<size_t>(f->cParams));
        for (size_t p = 0; p < m.params.size(); ++p)
            expectArg(f->lprgelemdescParam[p], m.params[p].kind, m.params[p].name);

        // A script finds the member, and its parameters, by name.
        std::vector<std::wstring> names = expectedNames(m, false);
        EXPECT_EQ(names, namesOf(info, m.id));
        std::vector<LPOLESTR> raw;
        // These pointers lead into the strings of names, which must stay unchanged until
        // GetIDsOfNames returns.
        for (std::wstring& n : names) raw.push_back(n.data());
        std::vector<MEMBERID> ids(raw.size(), 0);
        ASSERT_EQ(S_OK, info->GetIDsOfNames(raw.data(), static_cast<UINT>(raw.size()), ids.data()));
        EXPECT_EQ(m.id, ids[0]);
        // Parameter ids are positions counted from 0, so a member with two parameters yields its
        // own id, then 0 and 1.
        for (size_t p = 1; p < ids.size(); ++p) EXPECT_EQ(static_cast<MEMBERID>(p - 1), ids[p]);
    }
}

void expectCoclass(ITypeLib* library, REFCLSID clsid, const wchar_t* name, REFIID iid) {
    SCOPED_TRACE(std::string(name, name + wcslen(name)));
    ComPtr<ITypeInfo> info;
    ASSERT_EQ(S_OK, library->GetTypeInfoOfGuid(clsid, info.put()));
    EXPECT_EQ(name, nameOf(info.get()));
    TypeAttr attr(info.get());
    ASSERT_TRUE(attr.ok());
    EXPECT_EQ(TKIND_COCLASS, attr->typekind);
    EXPECT_EQ(TYPEFLAG_FCANCREATE, attr->wTypeFlags);
    EXPECT_EQ(1, attr->wMajorVerNum);
    ASSERT_EQ(1, attr->cImplTypes);
    INT implFlags = 0;
    EXPECT_EQ(S_OK, info->GetImplTypeFlags(0, &implFlags));
    // Equality also rules out a source or restricted interface.
    EXPECT_EQ(IMPLTYPEFLAG_FDEFAULT, implFlags);
    HREFTYPE ref = 0;
    ASSERT_EQ(S_OK, info->GetRefTypeOfImplType(0, &ref));
    ComPtr<ITypeInfo> implemented;
    ASSERT_EQ(S_OK, info->GetRefTypeInfo(ref, implemented.put()));
    TypeAttr implAttr(implemented.get());
    ASSERT_TRUE(implAttr.ok());
    // Both halves of a dual interface carry the same GUID, so it does not matter which one the
    // reference leads to.
    EXPECT_TRUE(::IsEqualGUID(iid, implAttr->guid));
}

}  // namespace vantry::comtest
