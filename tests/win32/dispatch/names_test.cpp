// GetIDsOfNames answers from the member table what the type library answers: for every
// member in any case, for names that are no member's, for names that are not plain ASCII,
// and for parameter names asked for with their member's.
#include <windows.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <cwctype>
#include <string>
#include <vector>

#include "DispatchPair.h"
#include "com/InterfaceMembers.h"
#include "platform/win32/WinHandles.h"

namespace vantry::dispatchtest {
namespace {

using win32::ComPtr;

std::string shown(const std::vector<std::wstring>& names) {
    std::string out;
    for (const std::wstring& n : names) {
        out += out.empty() ? "" : ", ";
        for (wchar_t c : n) out += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return out;
}

// The HRESULT and the ids, as one text.
std::string lookup(const std::function<HRESULT(LPOLESTR*, UINT, DISPID*)>& getIds,
                   const std::vector<std::wstring>& names) {
    // GetIDsOfNames takes non-const strings, so it is given pointers into copies. The copies are
    // complete before the first pointer is taken and are not resized afterwards, which keeps the
    // pointers valid.
    std::vector<std::wstring> copies = names;
    std::vector<LPOLESTR> pointers;
    for (std::wstring& n : copies) pointers.push_back(n.data());
    // Both implementations start from the same filler, so an id that one writes and the other
    // leaves untouched shows up as a difference.
    std::vector<DISPID> ids(names.size(), 0x0BADF00D);
    const HRESULT hr = getIds(pointers.data(), static_cast<UINT>(names.size()), ids.data());
    // The HRESULT is printed as a signed decimal: DISP_E_UNKNOWNNAME with one unknown id reads "hr
    // -2147352570 ids -1".
    std::string out = "hr " + std::to_string(hr) + " ids";
    for (DISPID id : ids) out += " " + std::to_string(id);
    return out;
}

// The interface half of the object's type, which answered names before the table did.
ComPtr<ITypeInfo> interfaceHalf(IDispatch* object) {
    ComPtr<ITypeInfo> dispatch, vtable;
    EXPECT_EQ(S_OK, object->GetTypeInfo(0, LOCALE_USER_DEFAULT, dispatch.put()));
    HREFTYPE ref = 0;
    // Index -1 leads from the dispatch half of a dual interface to its virtual-table half.
    EXPECT_EQ(S_OK, dispatch->GetRefTypeOfImplType(static_cast<UINT>(-1), &ref));
    EXPECT_EQ(S_OK, dispatch->GetRefTypeInfo(ref, vtable.put()));
    return vtable;
}

// Builds the sets of names for one call each. No expected answer is noted here, since the type
// library supplies it; a new case needs only another entry.
std::vector<std::vector<std::wstring>> namesToTry(const com::MemberTable& members) {
    std::vector<std::vector<std::wstring>> sets;
    for (const com::Member& m : members) {
        std::wstring name = m.name, upper = name, lower = name, swapped = name;
        for (wchar_t& c : upper) c = static_cast<wchar_t>(std::towupper(c));
        for (wchar_t& c : lower) c = static_cast<wchar_t>(std::towlower(c));
        for (wchar_t& c : swapped) c = static_cast<wchar_t>(std::iswupper(c) ? std::towlower(c) : std::towupper(c));
        // For GetTag these are GetTag, GETTAG, gettag, gETtAG and the near misses GetTagX and
        // etTag, which catch a comparison that stops at a prefix or skips the start.
        for (const std::wstring& n : {name, upper, lower, swapped, name + L"X", name.substr(1)}) sets.push_back({n});
    }
    // Several of these hold characters that resemble an ASCII letter or fold to one under some
    // case rules: dotted and dotless i, the Kelvin sign for k, full-width letters. The literal
    // with \x212A is split because the following e would otherwise be read as another hex digit.
    // PageNdx and Handle are parameter names asked for as if they were members.
    const std::vector<std::wstring> others = {
        L"",           L"NoSuchMember",     L"Get Tag",       L"Get-Tag",        L"GetTag\x01",
        L"GetTa\x011F", L"\x0130nitHostKey", L"\x0131nitHostKey", L"initHost\x212A" L"ey", L"\xFF27\xFF45tTag",
        L"GetT\xE1g",  std::wstring(70, L'A'), L"PageNdx",      L"Handle"};
    for (const std::wstring& n : others) sets.push_back({n});
    // A member's name with its parameters' names, as for named arguments.
    sets.push_back({L"RetTagName", L"PageNdx"});
    sets.push_back({L"gettag", L"HANDLE", L"pagendx"});
    // A known member with an unknown parameter, then the reverse, so that the HRESULT and each id
    // are compared when only part of the set can be resolved.
    sets.push_back({L"GetTag", L"NoSuchParameter"});
    sets.push_back({L"NoSuchMember", L"Handle"});
    return sets;
}

// Sends each set of names to the object and to DispGetIDsOfNames on the library's type info, and
// compares the two texts, so the HRESULT and every id must agree, on failure as well as on
// success.
template <typename Object>
void expectSameIds(Object* object, const com::MemberTable& members) {
    ComPtr<ITypeInfo> library = interfaceHalf(object);
    ASSERT_TRUE(library);
    for (const std::vector<std::wstring>& names : namesToTry(members)) {
        SCOPED_TRACE(shown(names));
        const std::string byTable = lookup(
            [&](LPOLESTR* n, UINT count, DISPID* ids) {
                return object->GetIDsOfNames(IID_NULL, n, count, LOCALE_USER_DEFAULT, ids);
            },
            names);
        const std::string byLibrary = lookup(
            [&](LPOLESTR* n, UINT count, DISPID* ids) { return ::DispGetIDsOfNames(library.get(), n, count, ids); },
            names);
        EXPECT_EQ(byLibrary, byTable);
    }
}

TEST(Names, DBInterfaceAnswersAsTheTypeLibrary) {
    // Declared before the object so that it is destroyed after it: the object is built on this
    // platform.
    testing::TestPlatform env;
    auto object = ComPtr<com::DBInterfaceObject>::attach(new com::DBInterfaceObject(env.platform()));
    expectSameIds(object.get(), com::dbInterfaceMembers());
}

TEST(Names, ZelvanInfoAnswersAsTheTypeLibrary) {
    auto object = ComPtr<com::ZelvanInfoObject>::attach(new com::ZelvanInfoObject());
    expectSameIds(object.get(), com::zelvanInfoMembers());
}

// The interface id argument of GetIDsOfNames is reserved and must be IID_NULL. Even IID_IDispatch,
// the interface being called, is refused, although the name itself is a valid one.
TEST(Names, AnotherInterfaceIsRefused) {
    testing::TestPlatform env;
    auto object = ComPtr<com::DBInterfaceObject>::attach(new com::DBInterfaceObject(env.platform()));
    std::wstring name = L"GetTag";
    LPOLESTR names[] = {name.data()};
    DISPID id = 0;
    EXPECT_EQ(DISP_E_UNKNOWNINTERFACE, object->GetIDsOfNames(IID_IDispatch, names, 1, LOCALE_USER_DEFAULT, &id));
}

}  // namespace
}  // namespace vantry::dispatchtest
