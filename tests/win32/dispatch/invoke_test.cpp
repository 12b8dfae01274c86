// Every argument form the COM suites and script engines use, each call made through
// IDispatch::Invoke (the direct path, or what it hands on) and through the type library's
// Invoke on twin objects, with everything either shows compared: HRESULT, result, argErr,
// EXCEPINFO, by-ref write-backs, error info, the host's calls and the object's state.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DispatchPair.h"
#include "HostileCalls.h"
#include "com/InterfaceMembers.h"

namespace vantry::dispatchtest {
namespace {

constexpr DISPID kHandleCnt = 0x68030000;
constexpr DISPID kDefaultDomain = 0x68030002;
constexpr DISPID kDBConnect = 0x60030005;
constexpr DISPID kRetTagName = 0x6003000D;
constexpr DISPID kGetTag = 0x60030019;
constexpr DISPID kMoveTags = 0x60030025;
constexpr DISPID kTest = 0x60030026;
constexpr DISPID kDebugAssert = 0x6003002F;

Arg value(std::function<Value()> make) { return Arg{std::move(make), Pass::Value}; }
Arg variable(std::function<Value()> make) { return Arg{std::move(make), Pass::Variable}; }
Arg typedRef(std::function<Value()> make) { return Arg{std::move(make), Pass::TypedRef}; }
Arg shortValue(short v) { return value([v] { return i2(v); }); }
Arg shortVariable(short v) { return variable([v] { return i2(v); }); }
Arg textValue(const wchar_t* v) { return value([v] { return text(v); }); }

// The values scripts hand over: VBScript's subtypes, JScript's numbers, strings and objects,
// and what clients leave out.
struct ScriptValue {
    const char* label;
    std::function<Value()> make;
};
const std::vector<ScriptValue>& scriptValues() {
    static const std::vector<ScriptValue> values = {
        {"empty", empty},
        {"null", null},
        {"short", [] { return i2(2); }},
        {"long", [] { return i4(3); }},
        {"long, largest short", [] { return i4(32767); }},
        {"long, one above a short", [] { return i4(32768); }},
        {"long, smallest short", [] { return i4(-32768); }},
        {"long, one below a short", [] { return i4(-32769); }},
        {"single", [] { return r4(2.5f); }},
        {"double", [] { return r8(1.5); }},
        {"double, half way up", [] { return r8(2.5); }},
        {"double, rounds above a short", [] { return r8(32767.5); }},
        {"double out of range", [] { return r8(1e10); }},
        {"currency", [] { return currency(20000); }},
        {"date", [] { return date(2.0); }},
        {"numeric text", [] { return text(L"2"); }},
        {"text", [] { return text(L"abc"); }},
        {"empty text", [] { return text(L""); }},
        {"text with a NUL", [] { return text(std::wstring(L"A.\0PV", 5)); }},
        {"true", [] { return boolean(true); }},
        {"missing", missing},
        {"byte", [] { return byte(1); }},
        {"decimal", [] { return decimal(2); }},
        {"object with a default value", [] { return objectWithValue(i4(2)); }},
        {"object with a text default value", [] { return objectWithValue(text(L"B.PV")); }},
        {"null object", nullObject},
        {"array", arrayOfTwo},
        {"unknown object", unknownObject},
    };
    return values;
}

// The index in DISPPARAMS of the first by-value argument, in parameter order, that does not
// convert to its parameter's type, as Windows reports it in argErr; untouched when the call
// is not of the form that Invoke converts argument by argument.
UINT firstUnconvertible(const com::MemberTable& members, const Call& call, HRESULT hr) {
    const com::Member* m = members.find(call.id);
    if (!m || !call.named.empty() || call.args.size() != m->paramCount) return kArgErrUntouched;
    for (size_t p = 0; p < m->paramCount; ++p) {
        const com::ParamKind kind = m->params[p];
        if (kind == com::ParamKind::ShortInOut) continue;
        Value storage = call.args[p].make();
        VARIANTARG arg = passed(storage, call.args[p].pass);
        Value converted;
        const HRESULT h = kind == com::ParamKind::Variant ? ::VariantCopy(converted.get(), &arg)
                          : ::VariantChangeType(converted.get(), &arg, 0,
                                                kind == com::ParamKind::Short ? VT_I2 : VT_BSTR);
        if (FAILED(h)) {
            EXPECT_EQ(hr, h) << "the call fails as its first unconvertible argument does";
            return static_cast<UINT>(call.args.size() - 1 - p);
        }
    }
    return kArgErrUntouched;
}

// Where Wine's ITypeInfo::Invoke does not do what Windows' does, Invoke does as Windows does:
// the type library's account is set right in those two fields before the two are compared.
Account asOnWindows(Account library, const com::MemberTable& members, const Call& call) {
    // A member that failed gives no result; Wine's hands back an empty value of the result's type.
    if (library.hr == DISP_E_EXCEPTION) library.result = "EMPTY";
    // An argument that does not convert is named in argErr; Wine's leaves argErr alone when
    // the parameter is by value.
    if (FAILED(library.hr) && library.hr != DISP_E_EXCEPTION && call.withArgErr &&
        library.argErr == kArgErrUntouched)
        library.argErr = firstUnconvertible(members, call, library.hr);
    return library;
}

class Invoke : public ::testing::Test {
protected:
    void expectAlike(const Call& call) {
        SCOPED_TRACE(call.label);
        auto [byInvoke, byLibrary] = pair.run(call);
        EXPECT_EQ(asOnWindows(byLibrary, com::dbInterfaceMembers(), call).text(), byInvoke.text());
    }
    DispatchPair pair;
};

TEST_F(Invoke, EveryScriptValueForEachKindOfParameter) {
    for (const ScriptValue& v : scriptValues()) {
        for (Pass pass : {Pass::Value, Pass::Variable}) {
            const std::string how = std::string(v.label) + (pass == Pass::Value ? " as itself" : " in a variable");
            const Arg arg{v.make, pass};
            expectAlike({"GetTag(Handle: " + how + ")", kGetTag, {arg, shortValue(0)}});
            expectAlike({"HandleCnt(PageNdx: " + how + ")", kHandleCnt, {arg}});
            expectAlike({"RetTagName(Handle: " + how + ")", kRetTagName, {arg, shortVariable(0)}});
            expectAlike({"DBConnect(CString: " + how + ")", kDBConnect, {arg}});
            expectAlike({"MoveTags(FromTagName: " + how + ")", kMoveTags,
                         {arg, textValue(L"C.SUM"), shortValue(0), shortValue(0)}});
            expectAlike({"DebugAssert(vntExpr: " + how + ")", kDebugAssert, {arg}});
        }
    }
}

TEST_F(Invoke, TypedReferences) {
    const ScriptValue refs[] = {{"short", [] { return i2(1); }},
                                {"long", [] { return i4(1); }},
                                {"double", [] { return r8(1.0); }},
                                {"text", [] { return text(L"1"); }}};
    for (const ScriptValue& r : refs) {
        const std::string how = std::string("reference to a ") + r.label;
        expectAlike({"GetTag(Handle: " + how + ")", kGetTag, {typedRef(r.make), shortValue(0)}});
        expectAlike({"HandleCnt(PageNdx: " + how + ")", kHandleCnt, {typedRef(r.make)}});
        expectAlike({"RetTagName(both: " + how + ")", kRetTagName, {typedRef(r.make), typedRef(r.make)}});
        expectAlike({"DBConnect(CString: " + how + ")", kDBConnect, {typedRef(r.make)}});
        expectAlike({"MoveTags(FromTagName: " + how + ")", kMoveTags,
                     {typedRef(r.make), textValue(L"C.SUM"), shortValue(0), shortValue(0)}});
    }
    // A variable that itself refers to a short, and one that refers to another variable.
    expectAlike({"HandleCnt(variable -> reference to a short)", kHandleCnt, {variable([] {
                     static short page = 0;
                     Value v;
                     V_VT(v.get()) = VT_BYREF | VT_I2;
                     V_I2REF(v.get()) = &page;
                     return v;
                 })}});
}

TEST_F(Invoke, MissingAndExtraArguments) {
    expectAlike({"GetTag()", kGetTag, {}});
    expectAlike({"GetTag(1)", kGetTag, {shortValue(1)}});
    expectAlike({"GetTag(\"abc\")", kGetTag, {textValue(L"abc")}});
    expectAlike({"GetTag(1, 0, 0)", kGetTag, {shortValue(1), shortValue(0), shortValue(0)}});
    expectAlike({"GetTag(\"abc\", 0, 0)", kGetTag, {textValue(L"abc"), shortValue(0), shortValue(0)}});
    expectAlike({"GetTag(missing, missing)", kGetTag, {value(missing), value(missing)}});
    expectAlike({"Test(1)", kTest, {shortValue(1)}});
    expectAlike({"HandleCnt()", kHandleCnt, {}});
    expectAlike({"HandleCnt(0, 0)", kHandleCnt, {shortVariable(0), shortVariable(0)}});
    expectAlike({"RetTagName(1)", kRetTagName, {shortVariable(1)}});
    expectAlike({"RetTagName(\"abc\", \"abc\", 1)", kRetTagName,
                 {textValue(L"abc"), textValue(L"abc"), shortValue(1)}});
}

TEST_F(Invoke, NamedArguments) {
    expectAlike({"RetTagName(1, PageNdx:=0)", kRetTagName, {shortVariable(1), shortVariable(0)}, DISPATCH_METHOD, {1}});
    expectAlike({"GetTag(PageNdx:=0, Handle:=2)", kGetTag, {shortValue(0), shortValue(2)}, DISPATCH_METHOD, {1, 0}});
    expectAlike({"GetTag(Handle:=2, PageNdx:=0)", kGetTag, {shortValue(2), shortValue(0)}, DISPATCH_METHOD, {0, 1}});
    expectAlike({"GetTag(1, Nothing:=0)", kGetTag, {shortValue(1), shortValue(0)}, DISPATCH_METHOD, {5}});
    expectAlike({"GetTag(PageNdx:=\"abc\", Handle:=1)", kGetTag, {textValue(L"abc"), shortValue(1)},
                 DISPATCH_METHOD, {1, 0}});
    expectAlike({"GetTag(1, PageNdx:=0, PageNdx:=0)", kGetTag, {shortValue(1), shortValue(0), shortValue(0)},
                 DISPATCH_METHOD, {1, 1}});
    expectAlike({"GetTag(1, [put]:=0)", kGetTag, {shortValue(1), shortValue(0)}, DISPATCH_METHOD,
                 {DISPID_PROPERTYPUT}});
}

TEST_F(Invoke, CallFlags) {
    const struct {
        const char* label;
        WORD flags;
    } flagSets[] = {{"method", DISPATCH_METHOD},
                    {"property get", DISPATCH_PROPERTYGET},
                    {"method or property get", DISPATCH_METHOD | DISPATCH_PROPERTYGET},
                    {"property put", DISPATCH_PROPERTYPUT},
                    {"method or property put", DISPATCH_METHOD | DISPATCH_PROPERTYPUT},
                    {"none", 0}};
    for (const auto& f : flagSets) {
        expectAlike({std::string("GetTag as ") + f.label, kGetTag, {shortValue(1), shortValue(0)}, f.flags});
        expectAlike({std::string("HandleCnt as ") + f.label, kHandleCnt, {shortVariable(0)}, f.flags});
        expectAlike({std::string("Test as ") + f.label, kTest, {}, f.flags});
    }
}

TEST_F(Invoke, NullPointersAndFaults) {
    Call noResult{"GetTag without a result", kGetTag, {shortValue(1), shortValue(0)}};
    noResult.withResult = false;
    expectAlike(noResult);
    Call noResultInOut{"HandleCnt without a result", kHandleCnt, {shortVariable(0)}};
    noResultInOut.withResult = false;
    expectAlike(noResultInOut);
    expectAlike({"DebugAssert with a result", kDebugAssert, {shortValue(1)}});
    expectAlike({"DefaultDomain, a variant result", kDefaultDomain, {textValue(L"W3SVC/1/Root")}});
    Call noVariantResult{"DefaultDomain without a result", kDefaultDomain, {textValue(L"W3SVC/1/Root")}};
    noVariantResult.withResult = false;
    expectAlike(noVariantResult);

    // A member fault: Null has no text. With an EXCEPINFO, and without one (the error info
    // then stays on the thread).
    Call fault{"MoveTags(Null)", kMoveTags, {value(null), textValue(L"C.SUM"), shortValue(0), shortValue(0)}};
    expectAlike(fault);
    fault.withException = false;
    fault.label += " without EXCEPINFO";
    expectAlike(fault);
    fault.withResult = false;
    fault.label += " nor result";
    expectAlike(fault);

    Call noArgErr{"GetTag(\"abc\") without argErr", kGetTag, {textValue(L"abc"), shortValue(0)}};
    noArgErr.withArgErr = false;
    expectAlike(noArgErr);
    Call noArgErrInOut{"HandleCnt(\"abc\") without argErr", kHandleCnt, {textValue(L"abc")}};
    noArgErrInOut.withArgErr = false;
    expectAlike(noArgErrInOut);

    // A fault from the host library during the first read.
    for (auto* env : {&pair.directEnv, &pair.libraryEnv}) {
        env->host->beforeCall = [](std::string_view entry) {
            if (entry == "hchcrea") throw AutomationError(static_cast<HResult>(0x800A0035), u"File not found: hostlink");
        };
    }
    expectAlike({"GetTag, host library gone", kGetTag, {shortValue(1), shortValue(0)}});
    for (auto* env : {&pair.directEnv, &pair.libraryEnv}) env->host->beforeCall = nullptr;
    expectAlike({"GetTag, host library back", kGetTag, {shortValue(1), shortValue(0)}});
}

// A client of the virtual table hands DebugAssert what Invoke would refuse: a variable that
// refers to a variable that holds an array. The argument is done nothing with, so the array
// is not copied (a copy takes a reference to each of its objects).
TEST(DebugAssertByVtable, AVariableToAVariableIsNotFollowed) {
    struct Referenced : IUnknown {
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        ULONG STDMETHODCALLTYPE AddRef() override { return ++addRefs, ++refs; }
        ULONG STDMETHODCALLTYPE Release() override { return --refs; }
        ULONG refs = 1, addRefs = 0;
    } element;
    SAFEARRAY* array = ::SafeArrayCreateVector(VT_UNKNOWN, 0, 1);
    LONG at = 0;
    ASSERT_EQ(S_OK, ::SafeArrayPutElement(array, &at, static_cast<IUnknown*>(&element)));
    VARIANT held, inner, outer;
    V_VT(&held) = VT_ARRAY | VT_UNKNOWN;
    V_ARRAY(&held) = array;
    V_VT(&inner) = VT_BYREF | VT_VARIANT;
    V_VARIANTREF(&inner) = &held;
    V_VT(&outer) = VT_BYREF | VT_VARIANT;
    V_VARIANTREF(&outer) = &inner;

    auto db = win32::ComPtr<com::DBInterfaceObject>::attach(new com::DBInterfaceObject());
    const ULONG addRefsBefore = element.addRefs;
    EXPECT_EQ(S_OK, db->DebugAssert(outer));
    EXPECT_EQ(S_OK, db->DebugAssert(inner));  // one variable away: an array, not copied either
    EXPECT_EQ(addRefsBefore, element.addRefs);
    ::VariantClear(&held);
    EXPECT_EQ(1u, element.refs);
}

TEST_F(Invoke, IdsThatAreNoMembers) {
    expectAlike({"a gap in the ids", 0x6003000A, {}});
    expectAlike({"DISPID_VALUE", DISPID_VALUE, {}});
    expectAlike({"DISPID_UNKNOWN", DISPID_UNKNOWN, {shortValue(1)}});
}

// Each member once, called as a script calls it: every entry reaches the member its id names.
TEST_F(Invoke, EveryDBInterfaceMember) {
    for (const com::Member& m : com::dbInterfaceMembers()) {
        Call call{std::string(m.name, m.name + wcslen(m.name)), m.id, {}};
        for (size_t p = 0; p < m.paramCount; ++p) {
            switch (m.params[p]) {
            case com::ParamKind::Short: call.args.push_back(value([p] { return i4(p == 0 ? 1 : 0); })); break;
            case com::ParamKind::ShortInOut: call.args.push_back(variable([p] { return i2(p == 0 ? 1 : 0); })); break;
            case com::ParamKind::String: call.args.push_back(textValue(L"B.PV")); break;
            case com::ParamKind::Variant: call.args.push_back(variable([] { return text(L"A.MODE"); })); break;
            }
        }
        expectAlike(call);
    }
}

// Whether the type library's Invoke lives through a hostile form: it faults on DISPPARAMS
// without their arrays (only the in/out shorts' coercion in front of it refuses bad named
// arguments), and on a by-value short or text given a variable that refers to a null typed
// reference. The rest it refuses itself, or, for a variant, hands to the member.
bool typeLibrarySurvives(const hostile::Form& form) {
    if (form.fault == hostile::Fault::NoNamedIds || form.fault == hostile::Fault::MoreNamedThanArgs) {
        const auto& kinds = form.shape->params;
        return std::find(kinds.begin(), kinds.end(), hostile::Kind::ShortInOut) != kinds.end();
    }
    if (form.fault != hostile::Fault::Argument) return false;
    const bool byValue = form.kind() == hostile::Kind::Short || form.kind() == hostile::Kind::String;
    return !(byValue && form.depth == 1 && form.leafType != VT_VARIANT);
}

// Where the type library answers otherwise, and why Invoke does not follow it. Each case
// holds the type library's answer, so that this list stays true.
bool knownDifference(const hostile::Form& form, const hostile::Outcome& library) {
    // A variant goes to the member unchecked: MoveTags refuses it as a type mismatch,
    // DebugAssert does nothing with it. Invoke refuses it before the member is called.
    if (form.kind() == hostile::Kind::Variant) {
        if (form.shape->name == std::string("DebugAssert") && !(form.depth == 0 && form.leafType == 0x7FFF)) {
            EXPECT_EQ(S_OK, library.hr);
        } else if (library.hr == DISP_E_EXCEPTION) {
            EXPECT_EQ(static_cast<SCODE>(hresult::TypeMismatch), library.scode);
        }
        return true;
    }
    // A type that is no type: the type library's copy calls it a bad variant type before it
    // sees the null pointer; Invoke calls every null reference a type mismatch.
    if (form.depth == 0 && form.leafType == 0x7FFF) {
        EXPECT_EQ(DISP_E_BADVARTYPE, library.hr);
        return true;
    }
    // A null short reference for an in/out short reaches the member as a null pointer, which
    // it refuses as a fault of its own; Invoke refuses it as the argument it is.
    if (form.kind() == hostile::Kind::ShortInOut && form.depth == 0 && form.leafType == VT_I2) {
        EXPECT_EQ(DISP_E_EXCEPTION, library.hr);
        EXPECT_EQ(E_POINTER, library.scode);
        return true;
    }
    return false;
}

// What Invoke answers a hostile form: a malformed DISPPARAMS and a variable that refers to
// a variable are invalid arguments, a null reference met on the way a type mismatch.
HRESULT invokeAnswer(const hostile::Form& form) {
    if (form.fault != hostile::Fault::Argument) return E_INVALIDARG;
    const bool variableToVariable = form.depth == 2 || (form.depth == 1 && form.leafType == VT_VARIANT);
    return variableToVariable ? E_INVALIDARG : DISP_E_TYPEMISMATCH;
}

// Every hostile form through Invoke: refused, argErr naming the argument, no result, nothing
// reaching the host; and, where the type library lives through it, refused as the type
// library refuses it (argErr as Windows sets it) unless the form is a known difference.
template <typename Object>
void expectHostileFormsRefused(Object& direct, Object& library, const std::vector<hostile::Shape>& shapes,
                               testing::ScriptedHost* directHost) {
    for (const hostile::Form& form : hostile::hostileForms(shapes)) {
        SCOPED_TRACE(form.label);
        if (directHost) directHost->clearCalls();
        const hostile::Outcome byInvoke = hostile::invokeForm(&direct, form);
        EXPECT_EQ(hex(static_cast<unsigned long>(invokeAnswer(form))), hex(static_cast<unsigned long>(byInvoke.hr)));
        EXPECT_TRUE(byInvoke.resultEmpty);
        EXPECT_EQ(form.fault == hostile::Fault::Argument ? form.argIndex() : kArgErrUntouched, byInvoke.argErr);
        if (directHost) {
            EXPECT_EQ("", hostCalls(*directHost));
        }
        if (!typeLibrarySurvives(form)) continue;

        hostile::Outcome byLibrary = hostile::invokeForm(
            [&](DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception, UINT* argErr) {
                return library.invokeThroughTypeLibrary(id, flags, params, result, exception, argErr);
            },
            form);
        if (knownDifference(form, byLibrary)) continue;
        if (form.fault == hostile::Fault::Argument && FAILED(byLibrary.hr) && byLibrary.argErr == kArgErrUntouched)
            byLibrary.argErr = form.argIndex();
        EXPECT_EQ(hex(static_cast<unsigned long>(byLibrary.hr)), hex(static_cast<unsigned long>(byInvoke.hr)));
        EXPECT_EQ(byLibrary.argErr, byInvoke.argErr);
    }
}

TEST_F(Invoke, HostileFormsAreRefusedAndTheObjectAnswersAfterwards) {
    expectHostileFormsRefused(*pair.direct.get(), *pair.library.get(), hostile::dbInterfaceShapes(),
                              pair.directEnv.host.get());
    expectAlike({"GetTag after the hostile forms", kGetTag, {shortValue(1), shortValue(0)}});
    expectAlike({"RetTagName after the hostile forms", kRetTagName, {shortVariable(2), shortVariable(0)}});
}

// Null arrays, objects and records, by value and behind sound references, are values: both
// paths answer them alike (argErr as Windows sets it), and neither faults.
TEST_F(Invoke, NullValuesAnswerAsTheTypeLibraryAnswersThem) {
    for (const hostile::Form& form : hostile::nullValueForms(hostile::dbInterfaceShapes())) {
        SCOPED_TRACE(form.label);
        const hostile::Outcome byInvoke = hostile::invokeForm(pair.direct.get(), form);
        hostile::Outcome byLibrary = hostile::invokeForm(
            [&](DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception, UINT* argErr) {
                return pair.library->invokeThroughTypeLibrary(id, flags, params, result, exception, argErr);
            },
            form);
        if (FAILED(byLibrary.hr) && byLibrary.hr != DISP_E_EXCEPTION && byLibrary.argErr == kArgErrUntouched &&
            form.kind() != hostile::Kind::ShortInOut)
            byLibrary.argErr = form.argIndex();
        EXPECT_EQ(hex(static_cast<unsigned long>(byLibrary.hr)), hex(static_cast<unsigned long>(byInvoke.hr)));
        EXPECT_EQ(byLibrary.argErr, byInvoke.argErr);
        EXPECT_EQ(hex(static_cast<unsigned long>(byLibrary.scode)), hex(static_cast<unsigned long>(byInvoke.scode)));
    }
    expectAlike({"GetTag after the null values", kGetTag, {shortValue(1), shortValue(0)}});
}

TEST(InvokeZelvanInfo, HostileFormsAreRefused) {
    auto direct = win32::ComPtr<com::ZelvanInfoObject>::attach(new com::ZelvanInfoObject());
    auto library = win32::ComPtr<com::ZelvanInfoObject>::attach(new com::ZelvanInfoObject());
    expectHostileFormsRefused(*direct.get(), *library.get(), hostile::zelvanInfoShapes(), nullptr);
}

TEST(InvokeZelvanInfo, EveryMember) {
    auto direct = win32::ComPtr<com::ZelvanInfoObject>::attach(new com::ZelvanInfoObject());
    auto library = win32::ComPtr<com::ZelvanInfoObject>::attach(new com::ZelvanInfoObject());
    for (const com::Member& m : com::zelvanInfoMembers()) {
        Call call{std::string(m.name, m.name + wcslen(m.name)), m.id, {}};
        for (size_t p = 0; p < m.paramCount; ++p)
            call.args.push_back(m.params[p] == com::ParamKind::Short ? value([] { return text(L"0"); })
                                                                     : textValue(L"nosuchserver"));
        for (int form = 0; form < 2; ++form) {
            SCOPED_TRACE(call.label);
            const Account byLibrary = account(*library.get(), Path::TypeLibrary, call);
            EXPECT_EQ(asOnWindows(byLibrary, com::zelvanInfoMembers(), call).text(),
                      account(*direct.get(), Path::Invoke, call).text());
            call.args.clear();
            call.label += "()";
        }
    }
}

}  // namespace
}  // namespace vantry::dispatchtest
