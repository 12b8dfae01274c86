// Page code run while a call's arguments convert: an argument that is an object with a default
// property runs script code that may assign, empty or release the page's other variables,
// close the page or call the same object again. Each call goes through IDispatch::Invoke and
// through the type library's Invoke on twin objects; both must see the values the arguments
// had when the call began, and answer alike.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "DispatchPair.h"

namespace vantry::dispatchtest {
namespace {

constexpr DISPID kBeUser = 0x60030003;
constexpr DISPID kGetChoice = 0x60030008;
constexpr DISPID kRetTagName = 0x6003000D;
constexpr DISPID kAddTagName = 0x60030010;
constexpr DISPID kPutTag = 0x6003001A;
constexpr DISPID kDoPutTag = 0x6003001B;
constexpr DISPID kMoveTags = 0x60030025;

// The page's variables as page code reaches them, and the object called.
struct Page {
    std::vector<Value>& variables;
    com::DBInterfaceObject& db;
};
using PageCode = std::function<void(Page&)>;

// A call whose arguments are all script variables (VT_BYREF|VT_VARIANT, as VBScript passes
// them); `objectAt`'s variable holds an object whose default property runs `pageCode` and then
// gives `objectValue`.
struct ReentrantCall {
    std::string label;
    DISPID id;
    std::vector<std::function<Value()>> variables;  // script order
    size_t objectAt;
    Value objectValue;
    PageCode pageCode;
    WORD flags = DISPATCH_METHOD | DISPATCH_PROPERTYGET;
};

std::function<Value()> textOf(const std::wstring& s) {
    return [s] { return text(s); };
}
std::function<Value()> shortOf(short v) {
    return [v] { return i2(v); };
}
const std::function<Value()> theObject = empty;  // replaced by the page-code object

// What a path showed: HRESULT, result, argErr, the variables afterwards, the host's calls
// and the object's state.
std::string run(com::DBInterfaceObject& db, testing::ScriptedHost& host, Path path, const ReentrantCall& call) {
    std::vector<Value> variables;
    for (const auto& make : call.variables) variables.push_back(make());
    Page page{variables, db};
    variables[call.objectAt] = objectRunning([&] { call.pageCode(page); }, call.objectValue);
    std::vector<VARIANTARG> rgvarg;
    for (size_t i = variables.size(); i-- > 0;) rgvarg.push_back(passed(variables[i], Pass::Variable));
    DISPPARAMS params{rgvarg.data(), nullptr, static_cast<UINT>(rgvarg.size()), 0};

    host.clearCalls();
    VARIANT result;
    ::VariantInit(&result);
    EXCEPINFO exception{};
    UINT argErr = kArgErrUntouched;
    resetDefaultValueReads();
    const HRESULT hr =
        path == Path::Invoke
            ? db.Invoke(call.id, IID_NULL, LOCALE_USER_DEFAULT, call.flags, &params, &result, &exception, &argErr)
            : db.invokeThroughTypeLibrary(call.id, call.flags, &params, &result, &exception, &argErr);
    // A member that failed gives no result; Wine's type library hands back an empty value of
    // the result's type, which Windows' does not.
    if (hr == DISP_E_EXCEPTION) ::VariantClear(&result);
    std::string shown = "hr " + hex(static_cast<unsigned long>(hr)) + "\nresult " + describe(result) + "\nargErr " +
                        std::to_string(argErr) + "\nexception " + hex(static_cast<unsigned long>(exception.scode)) +
                        "\ndefault values read " + std::to_string(defaultValueReads()) + "\nvariables after:";
    ::VariantClear(&result);
    ::SysFreeString(exception.bstrDescription);
    ::SysFreeString(exception.bstrSource);
    ::SysFreeString(exception.bstrHelpFile);
    for (size_t i = 0; i < variables.size(); ++i)
        if (i != call.objectAt) shown += " [" + describe(*variables[i]) + "]";
    return shown + "\n" + hostCalls(host) + state(db);
}

// Each call on fresh twins whose page 0 holds A.MODE, B.PV and C.SUM, read once, so that
// writes reach the host.
class Reentry : public ::testing::Test {
protected:

    // The two paths' accounts on twin objects as the fixture made them, which must agree;
    // the direct one is returned.
    static std::string expectAlike(const ReentrantCall& call) {
        SCOPED_TRACE(call.label);
        DispatchPair pair;
        for (auto* object : {pair.direct.get(), pair.library.get()}) {
            win32::UniqueBstr value;
            object->GetTag(1, 0, value.put());
        }
        const std::string byInvoke = run(*pair.direct.get(), *pair.directEnv.host, Path::Invoke, call);
        const std::string byLibrary = run(*pair.library.get(), *pair.libraryEnv.host, Path::TypeLibrary, call);
        EXPECT_EQ(byLibrary, byInvoke);
        return byInvoke;
    }
};

void assign(Page& page, size_t at, const Value& value) { page.variables[at] = value; }

// Large enough that the freed string goes back to the system, not to a cache that would keep
// its text readable.
const std::wstring kLongData(1 << 20, L'7');

TEST_F(Reentry, AStringArgumentKeepsTheValueItHadWhenTheCallBegan) {
    const PageCode reassignFirst = [](Page& p) { assign(p, 0, text(L"X.PV")); };
    const PageCode emptyFirst = [](Page& p) { assign(p, 0, empty()); };
    const PageCode emptySecond = [](Page& p) { assign(p, 1, empty()); };
    const ReentrantCall calls[] = {
        {"AddTagName, Use's default property assigns TagName", kAddTagName,
         {textOf(L"D.PV"), shortOf(0), theObject, shortOf(0)}, 2, i2(2), reassignFirst},
        {"AddTagName, Use's default property empties TagName", kAddTagName,
         {textOf(L"D.PV"), shortOf(0), theObject, shortOf(0)}, 2, i2(2), emptyFirst},
        {"PutTag, Handle's default property empties a long Data", kPutTag,
         {textOf(kLongData), theObject, shortOf(0)}, 1, i2(1), emptyFirst},
        {"doPutTag, PageNdx's default property assigns Data", kDoPutTag,
         {textOf(L"ABC"), shortOf(1), shortOf(0), theObject}, 3, i2(0), reassignFirst},
        {"GetChoice, Direction's default property empties CurrentChoice", kGetChoice,
         {shortOf(1), textOf(L"AUTO"), theObject, shortOf(0)}, 2, i2(1), emptySecond},
        {"BeUser, userName's default property empties Domain", kBeUser,
         {textOf(L"PLANT"), theObject}, 1, text(L"operator"), emptyFirst},
    };
    std::vector<std::string> accounts;
    for (const ReentrantCall& call : calls) accounts.push_back(expectAlike(call));
    // The name as the call began is what is registered.
    const std::string& added = accounts[0];
    EXPECT_NE(std::string::npos, added.find("hcnm2id(node 1, 4, 0, \"D.PV\"")) << added;
}

// An in/out short read from a variable that a later conversion assigns a string: the member
// works on the short the call began with and writes into the variable only what it changed.
TEST_F(Reentry, AnInOutShortKeepsItsValueWhenPageCodeAssignsTheVariable) {
    const ReentrantCall call{"RetTagName, Handle's default property assigns PageNdx a string",
                             kRetTagName,
                             {theObject, shortOf(0)},
                             0,
                             i2(1),
                             [](Page& p) { assign(p, 1, text(L"a page index no longer")); }};
    const std::string account = expectAlike(call);
    EXPECT_NE(std::string::npos, account.find("result BSTR \"A.MODE ")) << account;
    EXPECT_NE(std::string::npos, account.find("variables after: [BSTR \"a page index no longer\"]")) << account;
}

// A variant assigned by a later argument's page code, other arguments released, the page
// closed, the same object called again: both paths answer alike. (A variant parameter takes
// the variable itself, so the member reads it as the page code left it, on both paths.)
TEST_F(Reentry, PageCodeThatReleasesClosesOrCallsBack) {
    const ReentrantCall calls[] = {
        {"MoveTags, Detail's default property assigns FromTagName", kMoveTags,
         {textOf(L"A.MODE"), textOf(L"C.SUM"), theObject, shortOf(0)}, 2, i2(0),
         [](Page& p) { assign(p, 0, text(L"B.PV")); }},
        {"AddTagName, Detail's default property releases the object given as Use", kAddTagName,
         {textOf(L"D.PV"), theObject, [] { return objectWithValue(i2(2)); }, shortOf(0)}, 1, i2(0),
         [](Page& p) { assign(p, 2, empty()); }},
        {"AddTagName, Use's default property closes the page", kAddTagName,
         {textOf(L"D.PV"), shortOf(0), theObject, shortOf(0)}, 2, i2(2),
         [](Page& p) {
             short status = 0;
             p.db.DBClose(0, &status);
         }},
        {"AddTagName, Use's default property registers a tag of its own", kAddTagName,
         {textOf(L"D.PV"), shortOf(0), theObject, shortOf(0)}, 2, i2(2),
         [](Page& p) {
             short handle = 0;
             win32::UniqueBstr name(::SysAllocString(L"E.SP"));
             p.db.AddTagName(name.get(), 0, 2, 0, &handle);
         }},
        {"PutTag, Handle's default property writes another tag", kPutTag,
         {textOf(L"12.5"), theObject, shortOf(0)}, 1, i2(2),
         [](Page& p) {
             win32::UniqueBstr data(::SysAllocString(L"MAN")), answer;
             p.db.PutTag(data.get(), 1, 0, answer.put());
         }},
    };
    for (const ReentrantCall& call : calls) expectAlike(call);
}

// MoveTags converts its names inside the member: a name's default property that closes the
// page leaves the next host calls on the page as it is then (no connection: node 0), never
// on the connection that was ended.
TEST_F(Reentry, MoveTagsUsesThePagesConnectionAsTheNamesLeaveIt) {
    const PageCode close = [](Page& p) {
        short status = 0;
        p.db.DBClose(0, &status);
    };
    const PageCode moveFirst = [](Page& p) {
        win32::UniqueBstr answer;
        VARIANT from, to;
        V_VT(&from) = VT_BSTR;
        V_BSTR(&from) = ::SysAllocString(L"B.PV");
        V_VT(&to) = VT_BSTR;
        V_BSTR(&to) = ::SysAllocString(L"A.MODE");
        p.db.MoveTags(from, to, 0, 0, answer.put());
        ::VariantClear(&from);
        ::VariantClear(&to);
    };
    const ReentrantCall calls[] = {
        {"FromTagName's default property closes the page", kMoveTags,
         {theObject, textOf(L"C.SUM"), shortOf(0), shortOf(0)}, 0, text(L"A.MODE"), close},
        {"ToTagName's default property closes the page", kMoveTags,
         {textOf(L"A.MODE"), theObject, shortOf(0), shortOf(0)}, 1, text(L"C.SUM"), close},
        {"ToTagName's default property moves two other tags", kMoveTags,
         {textOf(L"A.MODE"), theObject, shortOf(0), shortOf(0)}, 1, text(L"C.SUM"), moveFirst},
    };
    const std::string closed = expectAlike(calls[0]);
    EXPECT_NE(std::string::npos, closed.find("hctintr(node 1)\nhcnm2id(node 0,")) << closed;
    EXPECT_EQ(std::string::npos, closed.find("hcnm2id(node 1,")) << closed;

    const std::string closedLater = expectAlike(calls[1]);
    EXPECT_NE(std::string::npos, closedLater.find("hctintr(node 1)\nhcnm2id(node 0, 5, 0, \"C.SUM\"")) << closedLater;
    EXPECT_NE(std::string::npos, closedLater.find("hcdmove(node 0,")) << closedLater;

    expectAlike(calls[2]);
}

// A call that the flags refuse (no member of that kind) runs no page code: the in/out shorts
// are not coerced for it.
TEST_F(Reentry, ARefusedCallRunsNoPageCode) {
    for (WORD flags : {WORD(DISPATCH_PROPERTYPUT), WORD(DISPATCH_PROPERTYPUTREF)}) {
        const ReentrantCall call{"RetTagName as a property put",
                                 kRetTagName,
                                 {theObject, shortOf(0)},
                                 0,
                                 i2(1),
                                 [](Page& p) { assign(p, 1, empty()); },
                                 flags};
        const std::string account = expectAlike(call);
        EXPECT_NE(std::string::npos, account.find("hr 0x80020003\n")) << account;  // member not found
        EXPECT_NE(std::string::npos, account.find("default values read 0\n")) << account;
    }
}

}  // namespace
}  // namespace vantry::dispatchtest
