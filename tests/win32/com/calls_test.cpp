// Calls by dispatch id and through the virtual table give what the core gives; by-reference
// shorts accept a script's variables; faults come back as HRESULT with IErrorInfo.
#include <windows.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <variant>

#include "ComClient.h"
#include "InterfaceTables.h"
#include "core/DBInterface.h"
#include "directory/ZelvanInfo.h"
#include "platform/win32/VariantConversion.h"

namespace vantry::comtest {
namespace {

using win32::fromBSTR;
using win32::fromVARIANT;

// What a call gave: its status, its result, and the in/out shorts after it.
struct Outcome {
    // For the core this is S_OK or the code of the AutomationError it threw; for a dispatch call,
    // the member's own code where Invoke reported an exception.
    HRESULT hr = S_OK;
    // Stays a default Variant when the call failed, since a result parameter is not read then.
    Variant value;
    // In parameter order. Empty for rows without in/out shorts, and for dispatchOutcome, which
    // does not report them.
    std::vector<int16_t> outs;
    bool operator==(const Outcome& o) const { return hr == o.hr && value == o.value && outs == o.outs; }
};

// GoogleTest prints outcomes with this when a comparison fails. Strings and I2 values appear in
// full, other subtypes as their type number alone.
std::ostream& operator<<(std::ostream& os, const Outcome& o) {
    os << "hr=0x" << std::hex << static_cast<unsigned long>(o.hr) << std::dec << " vt="
       << static_cast<int>(o.value.type());
    if (o.value.type() == VarType::String) os << " \"" << toUtf8(o.value.asString()) << "\"";
    if (o.value.type() == VarType::I2) os << " " << o.value.asI2();
    for (int16_t s : o.outs) os << " out " << s;
    return os;
}

// The arguments of one row, shared by its three callers.
using Arg = std::variant<short, std::wstring>;
// Keeps the arguments as plain values, from which the callers build their own forms: BSTR for the
// virtual table, BStr for the core, VARIANT for dispatch. The accessors take a position, and
// std::get throws std::bad_variant_access if the row holds the other type there, so a row's
// lambdas must match its argument list.
struct Args {
    Args() = default;
    // Not explicit, so a row can write its arguments as a braced list.
    Args(std::initializer_list<Arg> list) : values(list) {}
    std::vector<Arg> values;
    short s(size_t i) const { return std::get<short>(values[i]); }
    BStr t(size_t i) const {
        const std::wstring& w = std::get<std::wstring>(values[i]);
        // Copied by range rather than through a terminated pointer, so a NUL inside the text goes
        // along.
        return BStr(w.begin(), w.end());
    }
    // In the rows the returned owner is a temporary that lives to the end of the full expression,
    // so a.b(0).get() stays valid for the whole call.
    UniqueBstr b(size_t i) const { return bstr(std::get<std::wstring>(values[i])); }
};

// A virtual-table call and the result it left in its [out, retval] parameter.
Outcome stringOutcome(const std::function<HRESULT(BSTR*)>& call) {
    BSTR result = nullptr;
    // The call runs while o is being built, so result is filled before the next line reads it.
    Outcome o{call(&result), Variant(), {}};
    // A failed call's result is not converted, though it is still freed below; SysFreeString
    // accepts null.
    if (SUCCEEDED(o.hr)) o.value = Variant(fromBSTR(result));
    ::SysFreeString(result);
    return o;
}
// Works like stringOutcome, but a short owns nothing and needs no release.
Outcome shortOutcome(const std::function<HRESULT(short*)>& call) {
    short result = 0;
    Outcome o{call(&result), Variant(), {}};
    if (SUCCEEDED(o.hr)) o.value = Variant(static_cast<int16_t>(result));
    return o;
}
// The core's answer, or the HRESULT of the automation error it raised.
Outcome coreOutcome(const std::function<Variant()>& call) {
    // AutomationError alone becomes a status. Another exception passes through and fails the test,
    // instead of being taken for an answer.
    try {
        return Outcome{S_OK, call(), {}};
    } catch (const AutomationError& e) {
        return Outcome{e.code(), Variant(), {}};
    }
}

// The name is both the trace text and the key for the dispatch id, so it must be spelled as the
// object knows it. There is no function for the dispatch call, because dispatchOutcome needs just
// the id and the arguments.
struct DBRow {
    const char* name;
    Args args;
    std::function<Outcome(_DBInterface*, const Args&)> vtable;
    std::function<Outcome(vantry::DBInterface&, const Args&)> core;
};

// In/out shorts through each caller.
Outcome vtableInOut(short h, short p, HRESULT (STDMETHODCALLTYPE _DBInterface::*m)(short*, short*, BSTR*),
                    _DBInterface* db) {
    // h and p are this function's own copies, so the member writes here and the row's arguments
    // stay as they were for the next caller. They go into outs after the call.
    Outcome o = stringOutcome([&](BSTR* r) { return (db->*m)(&h, &p, r); });
    o.outs = {h, p};
    return o;
}

// The rows run in this order on objects that keep their state: DBConnect stores the string that
// ConnectString and CSLen then read, so moving a row can change what later ones return. withNul is
// built with an explicit length, 10 characters, a NUL and 4 more making 15; without it the string
// would end at 10.
std::vector<DBRow> dbRows() {
    // Nothing here needs the host library, which this program cannot find: the calls that
    // reach for it give the same automation error everywhere.
    const std::wstring withNul(L"plant=demo\0tail", 15);
    return {
        {"Test", {}, [](_DBInterface* db, const Args&) { return stringOutcome([&](BSTR* r) { return db->Test(r); }); },
         [](vantry::DBInterface& c, const Args&) { return coreOutcome([&] { return Variant(c.Test()); }); }},
        {"DBConnect", {{withNul}},
         [](_DBInterface* db, const Args& a) { return shortOutcome([&](short* r) { return db->DBConnect(a.b(0).get(), r); }); },
         [](vantry::DBInterface& c, const Args& a) { return coreOutcome([&] { return Variant(c.DBConnect(a.t(0))); }); }},
        {"ConnectString", {},
         [](_DBInterface* db, const Args&) { return stringOutcome([&](BSTR* r) { return db->ConnectString(r); }); },
         [](vantry::DBInterface& c, const Args&) { return coreOutcome([&] { return Variant(c.ConnectString()); }); }},
        {"CSLen", {}, [](_DBInterface* db, const Args&) { return shortOutcome([&](short* r) { return db->CSLen(r); }); },
         [](vantry::DBInterface& c, const Args&) { return coreOutcome([&] { return Variant(c.CSLen()); }); }},
        {"BeUser", {{std::wstring(L"PLANT")}, {std::wstring(L"operator")}},
         [](_DBInterface* db, const Args& a) {
             return stringOutcome([&](BSTR* r) { return db->BeUser(a.b(0).get(), a.b(1).get(), r); });
         },
         [](vantry::DBInterface& c, const Args& a) { return coreOutcome([&] { return Variant(c.BeUser(a.t(0), a.t(1))); }); }},
        {"GetLastErrMsg", {},
         [](_DBInterface* db, const Args&) { return stringOutcome([&](BSTR* r) { return db->GetLastErrMsg(r); }); },
         [](vantry::DBInterface& c, const Args&) { return coreOutcome([&] { return Variant(c.GetLastErrMsg()); }); }},
        {"NewPage", {}, [](_DBInterface* db, const Args&) { return shortOutcome([&](short* r) { return db->NewPage(r); }); },
         [](vantry::DBInterface& c, const Args&) { return coreOutcome([&] { return Variant(c.NewPage()); }); }},
        {"HandleCnt", {{short(0)}},
         [](_DBInterface* db, const Args& a) {
             // The member takes the page index by pointer, so it gets a local copy whose value
             // after the call goes into outs.
             short p = a.s(0);
             Outcome o = shortOutcome([&](short* r) { return db->get_HandleCnt(&p, r); });
             o.outs = {p};
             return o;
         },
         [](vantry::DBInterface& c, const Args& a) {
             // Copied and reported in the same way as above, so a difference in what the two sides
             // write back shows up as a mismatch.
             int16_t p = a.s(0);
             Outcome o = coreOutcome([&] { return Variant(c.HandleCnt(p)); });
             o.outs = {p};
             return o;
         }},
        {"RetTagName", {{short(1)}, {short(0)}},
         [](_DBInterface* db, const Args& a) { return vtableInOut(a.s(0), a.s(1), &_DBInterface::RetTagName, db); },
         [](vantry::DBInterface& c, const Args& a) {
             int16_t h = a.s(0), p = a.s(1);
             Outcome o = coreOutcome([&] { return Variant(c.RetTagName(h, p)); });
             // The same order as in vtableInOut, because the two vectors are compared element by
             // element.
             o.outs = {h, p};
             return o;
         }},
        {"RetUse", {{short(1200)}, {short(0)}},
         [](_DBInterface* db, const Args& a) { return vtableInOut(a.s(0), a.s(1), &_DBInterface::RetUse, db); },
         [](vantry::DBInterface& c, const Args& a) {
             int16_t h = a.s(0), p = a.s(1);
             Outcome o = coreOutcome([&] { return Variant(c.RetUse(h, p)); });
             o.outs = {h, p};
             return o;
         }},
        {"RetExtra", {{short(-5)}, {short(7)}},
         [](_DBInterface* db, const Args& a) { return vtableInOut(a.s(0), a.s(1), &_DBInterface::RetExtra, db); },
         [](vantry::DBInterface& c, const Args& a) {
             int16_t h = a.s(0), p = a.s(1);
             Outcome o = coreOutcome([&] { return Variant(c.RetExtra(h, p)); });
             o.outs = {h, p};
             return o;
         }},
        {"ClearDBBuf", {{short(0)}},
         [](_DBInterface* db, const Args& a) {
             // The in/out short and the result are separate pointers here: the first is reported
             // in outs, the second in value.
             short p = a.s(0);
             Outcome o = shortOutcome([&](short* r) { return db->ClearDBBuf(&p, r); });
             o.outs = {p};
             return o;
         },
         [](vantry::DBInterface& c, const Args& a) {
             int16_t p = a.s(0);
             Outcome o = coreOutcome([&] { return Variant(c.ClearDBBuf(p)); });
             o.outs = {p};
             return o;
         }},
        {"GetTag", {{short(1)}, {short(0)}},
         [](_DBInterface* db, const Args& a) { return stringOutcome([&](BSTR* r) { return db->GetTag(a.s(0), a.s(1), r); }); },
         [](vantry::DBInterface& c, const Args& a) { return coreOutcome([&] { return Variant(c.GetTag(a.s(0), a.s(1))); }); }},
        {"PutTag", {{std::wstring(L"42")}, {short(1)}, {short(0)}},
         [](_DBInterface* db, const Args& a) {
             // The text is argument 0, so the shorts are read from positions 1 and 2.
             return stringOutcome([&](BSTR* r) { return db->PutTag(a.b(0).get(), a.s(1), a.s(2), r); });
         },
         [](vantry::DBInterface& c, const Args& a) { return coreOutcome([&] { return Variant(c.PutTag(a.t(0), a.s(1), a.s(2))); }); }},
        {"SetDetail", {{short(1)}, {short(9)}},
         [](_DBInterface* db, const Args& a) { return stringOutcome([&](BSTR* r) { return db->SetDetail(a.s(0), a.s(1), r); }); },
         [](vantry::DBInterface& c, const Args& a) { return coreOutcome([&] { return Variant(c.SetDetail(a.s(0), a.s(1))); }); }},
        {"EntryPrompt", {{short(1)}, {short(3)}},
         [](_DBInterface* db, const Args& a) { return stringOutcome([&](BSTR* r) { return db->EntryPrompt(a.s(0), a.s(1), r); }); },
         [](vantry::DBInterface& c, const Args& a) { return coreOutcome([&] { return Variant(c.EntryPrompt(a.s(0), a.s(1))); }); }},
        {"doHostKey", {},
         [](_DBInterface* db, const Args&) { return stringOutcome([&](BSTR* r) { return db->doHostKey(r); }); },
         [](vantry::DBInterface& c, const Args&) { return coreOutcome([&] { return Variant(c.doHostKey()); }); }},
        {"NextUpdateNoWait", {{short(0)}},
         [](_DBInterface* db, const Args& a) { return shortOutcome([&](short* r) { return db->NextUpdateNoWait(a.s(0), r); }); },
         [](vantry::DBInterface& c, const Args& a) { return coreOutcome([&] { return Variant(c.NextUpdateNoWait(a.s(0))); }); }},
        {"PageDone", {{short(6)}},
         [](_DBInterface* db, const Args& a) { return shortOutcome([&](short* r) { return db->PageDone(a.s(0), r); }); },
         [](vantry::DBInterface& c, const Args& a) { return coreOutcome([&] { return Variant(c.PageDone(a.s(0))); }); }},
        {"DebugPrint", {{std::wstring(L"anything")}},
         [](_DBInterface* db, const Args& a) { return Outcome{db->DebugPrint(a.b(0).get()), Variant(), {}}; },
         [](vantry::DBInterface& c, const Args& a) { return coreOutcome([&] { c.DebugPrint(a.t(0)); return Variant(); }); }},
    };
}

// A row through IDispatch::Invoke, its arguments as a script passes variables.
Outcome dispatchOutcome(IDispatch* object, DISPID id, const Args& args) {
    // Owns the BSTRs made for this call and keeps them alive until Invoke has returned.
    std::vector<UniqueBstr> strings;
    // Sized once and not grown afterwards: passed holds pointers to these elements, which a
    // reallocation would leave dangling.
    std::vector<VARIANT> variables(args.values.size());
    std::vector<VARIANT> passed;
    for (size_t i = 0; i < args.values.size(); ++i) {
        if (auto* s = std::get_if<short>(&args.values[i])) {
            variables[i] = shortArg(*s);
        } else {
            strings.push_back(args.b(i));
            variables[i] = stringArg(strings.back().get());
        }
        // A reference to a variable instead of a plain value, so the object has to look through it
        // to find the short or the string.
        passed.push_back(refVariantArg(&variables[i]));
    }
    DispatchResult r = invoke(object, id, passed);
    Outcome o;
    // Invoke reports a member's error as DISP_E_EXCEPTION with the code in EXCEPINFO, while the
    // virtual table returns the code itself. Taking scode makes the two comparable: a type
    // mismatch is 0x800A000D either way.
    o.hr = r.hr == DISP_E_EXCEPTION ? r.scode : r.hr;
    if (SUCCEEDED(r.hr)) o.value = fromVARIANT(*r.value.get());
    return o;
}

// A test starts with a new object. db and dispatch are two interfaces of that one object, so what
// is set through one is seen through the other.
class Calls : public ::testing::Test {
protected:
    // Must come before the first SetUp, where CoCreateInstance finds the DLL through the registry
    // by its class id.
    static void SetUpTestSuite() { ASSERT_EQ(S_OK, vantryDll().registerServer()); }
    void SetUp() override {
        ASSERT_EQ(S_OK, ::CoCreateInstance(kDBInterfaceClsid, nullptr, CLSCTX_INPROC_SERVER, kDBInterfaceIid,
                                           db.put_void()));
        // Checked on the next line, because the tests use dispatch without testing it.
        dispatch = db.try_query<IDispatch>(IID_IDispatch);
        ASSERT_TRUE(dispatch);
    }
    ComPtr<_DBInterface> db;
    ComPtr<IDispatch> dispatch;
};

// The core's answer serves as the expected value, so the rows carry no literals for it. The three
// objects are separate because calls change state: a shared one would go through DBConnect or
// NewPage three times.
TEST_F(Calls, ByDispatchIdAndThroughTheVtableTheCoreAnswers) {
    // Three objects take the same calls in the same order: one by dispatch id, one through
    // the virtual table, one the core class itself.
    ComPtr<_DBInterface> viaVtable;
    ASSERT_EQ(S_OK, ::CoCreateInstance(kDBInterfaceClsid, nullptr, CLSCTX_INPROC_SERVER, kDBInterfaceIid,
                                       viaVtable.put_void()));
    vantry::DBInterface core;
    for (const DBRow& row : dbRows()) {
        SCOPED_TRACE(row.name);
        // Widened character by character, which is enough for ASCII names such as these.
        std::wstring name(row.name, row.name + strlen(row.name));
        // A row runs on all three objects before the next one starts, which keeps their states in
        // step.
        Outcome expected = row.core(core, row.args);
        Outcome byVtable = row.vtable(viaVtable.get(), row.args);
        Outcome byDispatch = dispatchOutcome(dispatch.get(), dispidOf(dispatch.get(), name.c_str()), row.args);
        EXPECT_EQ(expected, byVtable);
        expected.outs.clear();  // a script's variables are checked on their own below
        EXPECT_EQ(expected, byDispatch);
    }
}

// The text is a, NUL, b, NUL with an explicit length of 4. Code that measured up to the first NUL
// would answer 1, and code that dropped the last NUL would answer 3.
TEST_F(Calls, StringsKeepTheirNulsBothWays) {
    const std::wstring withNul(L"a\0b\0", 4);
    UniqueBstr in = bstr(withNul);
    short status = -1;
    ASSERT_EQ(S_OK, db->DBConnect(in.get(), &status));
    UniqueBstr out;
    ASSERT_EQ(S_OK, db->ConnectString(out.put()));
    EXPECT_EQ(withNul, text(out.get()));
    short length = 0;
    ASSERT_EQ(S_OK, db->CSLen(&length));
    EXPECT_EQ(4, length);
}

// 0x6003000D is RetTagName. The comparison covers the full length, since eighty NULs and an empty
// string look the same to code that stops at the first NUL.
TEST_F(Calls, ANeverWrittenTagNameIsEightyNuls) {
    VARIANT handle = shortArg(1), page = shortArg(0);
    DispatchResult r = invoke(dispatch.get(), 0x6003000D, {refVariantArg(&handle), refVariantArg(&page)});
    ASSERT_EQ(S_OK, r.hr);
    ASSERT_EQ(VT_BSTR, V_VT(r.value.get()));
    EXPECT_EQ(std::wstring(80, L'\0'), text(V_BSTR(r.value.get())));
}

// A script's variables arrive as references to a VARIANT of any subtype, and the call must convert
// them to the short that the member takes. The long 3, the text "2", an empty variable and the
// double 4.0 all fit; 70000 is above 32767 and must give DISP_E_OVERFLOW.
TEST_F(Calls, ByRefShortsAcceptAScriptsVariables) {
    struct Case {
        const char* label;
        VARIANT variable;
        HRESULT hr;
    };
    // Owns the text. The copies of asText in cases and in the loop share this BSTR, so none of
    // them may be passed to VariantClear, which would free it.
    UniqueBstr two = bstr(L"2");
    VARIANT asI4, asText, asEmpty, tooBig, asDouble;
    ::VariantInit(&asEmpty);
    V_VT(&asI4) = VT_I4, V_I4(&asI4) = 3;
    V_VT(&asText) = VT_BSTR, V_BSTR(&asText) = two.get();
    V_VT(&tooBig) = VT_I4, V_I4(&tooBig) = 70000;
    V_VT(&asDouble) = VT_R8, V_R8(&asDouble) = 4.0;
    const Case cases[] = {
        {"short", shortArg(5), S_OK},        {"long", asI4, S_OK},           {"text", asText, S_OK},
        {"empty", asEmpty, S_OK},            {"double", asDouble, S_OK},     {"out of range", tooBig, DISP_E_OVERFLOW},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The call gets a copy, so the original is still there to compare with afterwards.
        VARIANT variable = c.variable;
        DispatchResult r = invoke(dispatch.get(), 0x68030000, {refVariantArg(&variable)});  // HandleCnt
        EXPECT_EQ(c.hr, r.hr);
        if (c.hr == S_OK) {
            EXPECT_EQ(VT_I2, V_VT(r.value.get()));
            EXPECT_EQ(0, V_I2(r.value.get())) << "no tags on the page yet";
        } else {
            // argErr is an index into the argument array, and the lone argument has index 0.
            EXPECT_EQ(0u, r.argErr);
        }
        // The member leaves the page index alone, so the variable keeps its subtype and value.
        EXPECT_EQ(V_VT(&c.variable), V_VT(&variable));
        // VarCmp converts between numeric subtypes and would call a short 3 and a long 3 equal,
        // which is why the subtype has its own check above. Its parameters are not const, hence
        // the cast.
        EXPECT_EQ(VARCMP_EQ, ::VarCmp(&variable, const_cast<VARIANT*>(&c.variable), LOCALE_USER_DEFAULT, 0));
    }

    // A short by value (a literal) and a short by reference work too.
    short direct = 0;
    EXPECT_EQ(S_OK, invoke(dispatch.get(), 0x68030000, {shortArg(0)}).hr);
    EXPECT_EQ(S_OK, invoke(dispatch.get(), 0x68030000, {byRefShortArg(&direct)}).hr);
}

TEST_F(Calls, NamedArgumentsReachTheirParameters) {
    // RetTagName(Handle:=1, PageNdx:=p), PageNdx named, as VT_BYREF|VT_VARIANT.
    VARIANT handle = shortArg(1), page;
    // A long rather than a short, so the named argument has to be converted as well as matched to
    // its parameter.
    V_VT(&page) = VT_I4, V_I4(&page) = 0;
    // The elements refer to page and handle, so the new value given to page further down reaches
    // params without rebuilding it.
    VARIANT args[2] = {refVariantArg(&page), refVariantArg(&handle)};  // named first, then positional
    // Parameter ids count from zero, Handle being 0 and PageNdx 1, so args[0] belongs to the
    // second parameter.
    DISPID named[1] = {1};
    // Two arguments in all, of which one is named.
    DISPPARAMS params{args, named, 2, 1};
    UniqueVariant result;
    EXCEPINFO exception{};
    UINT argErr = 0;
    ASSERT_EQ(S_OK, dispatch->Invoke(0x6003000D, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params,
                                     result.get(), &exception, &argErr));
    EXPECT_EQ(std::wstring(80, L'\0'), text(V_BSTR(result.get())));

    // An out-of-range value in the named argument is reported at its own position.
    V_I4(&page) = 40000;
    // 40000 is above 32767, the largest short, so the conversion overflows.
    EXPECT_EQ(DISP_E_OVERFLOW, dispatch->Invoke(0x6003000D, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD,
                                                &params, result.put(), &exception, &argErr));
    // The position is the one in args, not in the parameter list: PageNdx is the second parameter
    // but stands at index 0.
    EXPECT_EQ(0u, argErr);
}

// Raises one error along both ways. By dispatch its details come in EXCEPINFO, through the virtual
// table in the thread's error object, and code, description and source must be the same.
TEST_F(Calls, AnAutomationErrorIsItsHResultWithErrorInfoAndTheObjectStaysUsable) {
    // A null FromTagName has no text: the core raises the type-mismatch error before any host call.
    UniqueBstr to = bstr(L"TO.PV");
    DispatchResult r = invoke(dispatch.get(), 0x60030025, {nullArg(), stringArg(to.get()), shortArg(0), shortArg(0)});
    EXPECT_EQ(DISP_E_EXCEPTION, r.hr);
    // The low word, 0x0D, is 13, the number of the run-time error "Type mismatch".
    EXPECT_EQ(static_cast<HRESULT>(0x800A000D), r.scode);
    EXPECT_EQ(L"Type mismatch", r.description);
    EXPECT_EQ(L"Vantry.DBInterface", r.source);

    VARIANT from = nullArg();
    VARIANT toArg = stringArg(to.get());
    // A marker that is neither null nor a real string, so an untouched parameter can be told from
    // one set to null. It must not be freed, which is why no UniqueBstr holds it.
    BSTR moved = reinterpret_cast<BSTR>(1);
    EXPECT_EQ(static_cast<HRESULT>(0x800A000D), db->MoveTags(from, toArg, 0, 0, &moved));
    EXPECT_EQ(reinterpret_cast<BSTR>(1), moved) << "no result on failure";
    // Read straight after the failed call: error info belongs to the thread, and a later call may
    // replace or clear it.
    ErrorInfo info = takeErrorInfo();
    ASSERT_TRUE(info.present);
    EXPECT_EQ(L"Type mismatch", info.description);
    EXPECT_EQ(L"Vantry.DBInterface", info.source);
    // Error info also names the interface whose member raised it.
    EXPECT_TRUE(::IsEqualGUID(kDBInterfaceIid, info.guid));

    // This program has no host library on its search path.
    short page = 77;
    // The low word, 0x35, is 53, the number of "File not found". page holds 77 beforehand, so the
    // next check shows that the failed call left its result parameter unwritten.
    EXPECT_EQ(static_cast<HRESULT>(0x800A0035), db->NewPage(&page));
    EXPECT_EQ(77, page);
    info = takeErrorInfo();
#ifdef _WIN64
    // The 64-bit DLL's host calls go through the host bridge, which is not beside it here.
    EXPECT_EQ(0u, info.description.rfind(L"File not found: ", 0)) << info.description;
    // The check above is a prefix test, since rfind from position 0 can match just at the start.
    // The program's name is looked for anywhere in the text, because a path may come before it.
    EXPECT_NE(std::wstring::npos, info.description.find(L"VantryBridge.exe")) << info.description;
#else
    // A prefix test again, because the text after it depends on where the library was looked for.
    EXPECT_EQ(0u, info.description.rfind(L"File not found: hostlink (looked for in ", 0)) << info.description;
#endif

    UniqueBstr test;
    // Called on the same object after the failures above, which must not have left it unusable.
    EXPECT_EQ(S_OK, db->Test(test.put()));
    EXPECT_EQ(L"Functional test verified.", text(test.get()));
}

// A null pointer must be answered with E_POINTER instead of being written through. get_HandleCnt
// is tried with its in/out short and its result pointer null in turn, so a check of one alone
// would not pass.
TEST_F(Calls, NullOutPointersAreRefused) {
    short s = 0;
    BSTR b = nullptr;
    EXPECT_EQ(E_POINTER, db->NewPage(nullptr));
    EXPECT_EQ(E_POINTER, db->get_HandleCnt(nullptr, &s));
    EXPECT_EQ(E_POINTER, db->get_HandleCnt(&s, nullptr));
    EXPECT_EQ(E_POINTER, db->RetTagName(&s, nullptr, &b));
    EXPECT_EQ(E_POINTER, db->Test(nullptr));
    // A real string, so the null result pointer is the one thing wrong with the calls that use it.
    UniqueBstr root = bstr(L"W3SVC/1/Root");
    EXPECT_EQ(E_POINTER, db->get_DefaultDomain(root.get(), nullptr));
    UINT count = 0;
    // IDispatch's own method follows the same rule; the next call shows that it accepts a valid
    // pointer.
    EXPECT_EQ(E_POINTER, dispatch->GetTypeInfoCount(nullptr));
    EXPECT_EQ(S_OK, dispatch->GetTypeInfoCount(&count));

    ComPtr<_ZelvanInfo> zelvan;
    ASSERT_EQ(S_OK, ::CoCreateInstance(kZelvanInfoClsid, nullptr, CLSCTX_INPROC_SERVER, kZelvanInfoIid,
                                       zelvan.put_void()));
    EXPECT_EQ(E_POINTER, zelvan->NumDataSources(root.get(), nullptr));
    EXPECT_EQ(E_POINTER, zelvan->NodeNum(0, nullptr));
}

TEST_F(Calls, DispatchRefusesWhatItCannotCall) {
    EXPECT_EQ(DISP_E_MEMBERNOTFOUND, invoke(dispatch.get(), 0x6003000A, {}).hr) << "a gap in the ids";
    // GetTag takes two shorts, and one is passed.
    EXPECT_EQ(DISP_E_BADPARAMCOUNT, invoke(dispatch.get(), 0x60030019, {shortArg(1)}).hr);  // GetTag
    UniqueVariant result;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    // The second parameter of Invoke is reserved and must be IID_NULL, so a real interface id is
    // refused even though it is the object's own.
    EXPECT_EQ(DISP_E_UNKNOWNINTERFACE, dispatch->Invoke(0x60030026, kDBInterfaceIid, LOCALE_USER_DEFAULT,
                                                        DISPATCH_METHOD, &none, result.get(), nullptr, nullptr));

    // Named arguments without their names, or more names than arguments.
    VARIANT page = shortArg(0);
    // Announces one named argument but has no array of ids, so the call must be refused before
    // that null pointer is read.
    DISPPARAMS unnamed{&page, nullptr, 1, 1};
    EXPECT_EQ(E_INVALIDARG, dispatch->Invoke(0x68030000, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET,
                                             &unnamed, result.put(), nullptr, nullptr));
    DISPID names[2] = {0, 1};
    DISPPARAMS tooManyNames{&page, names, 1, 2};
    EXPECT_EQ(E_INVALIDARG, dispatch->Invoke(0x68030000, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET,
                                             &tooManyNames, result.put(), nullptr, nullptr));
}

// The expected values come from core objects in this process and not from literals, so the test
// holds whatever the core answers for these names.
TEST_F(Calls, VariantResultsKeepTheSubtypeTheCoreGave) {
    ComPtr<IDispatch> zelvan;
    ASSERT_EQ(S_OK, ::CoCreateInstance(kZelvanInfoClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                       zelvan.put_void()));
    vantry::ZelvanInfo zelvanCore;
    vantry::DBInterface dbCore;
    UniqueBstr server = bstr(L"nosuchserver"), root = bstr(L"W3SVC/1/Root");

    DispatchResult count = invoke(zelvan.get(), 0x60030000, {stringArg(server.get())});
    ASSERT_EQ(S_OK, count.hr);
    // fromVARIANT brings the result back to the core's own Variant type, so two values of one
    // class are compared.
    EXPECT_EQ(zelvanCore.NumDataSources(u"nosuchserver"), fromVARIANT(*count.value.get()));

    DispatchResult domain = invoke(dispatch.get(), 0x68030002, {stringArg(root.get())});
    ASSERT_EQ(S_OK, domain.hr);
    EXPECT_EQ(dbCore.DefaultDomain(u"W3SVC/1/Root"), fromVARIANT(*domain.value.get()));
    DispatchResult user = invoke(dispatch.get(), 0x68030001, {stringArg(root.get())});
    ASSERT_EQ(S_OK, user.hr);
    EXPECT_EQ(dbCore.AnonymousUser(u"W3SVC/1/Root"), fromVARIANT(*user.value.get()));

    // Pairs a dispatch id with the core method whose answer it must give. The five methods all
    // take one int16_t and return a BStr, so a single pointer-to-member type covers them.
    const struct {
        DISPID id;
        BStr (vantry::ZelvanInfo::*core)(int16_t);
    } texts[] = {{0x60030001, &vantry::ZelvanInfo::OrdoServerName}, {0x60030002, &vantry::ZelvanInfo::OrdoServer},
                 {0x60030003, &vantry::ZelvanInfo::TraskPort},      {0x60030004, &vantry::ZelvanInfo::SQLPort},
                 {0x60030005, &vantry::ZelvanInfo::NodeNum}};
    for (const auto& t : texts) {
        DispatchResult r = invoke(zelvan.get(), t.id, {shortArg(0)});
        ASSERT_EQ(S_OK, r.hr) << std::hex << t.id;
        // Checked before V_BSTR below, which reads the union as a string whatever the subtype is.
        ASSERT_EQ(VT_BSTR, V_VT(r.value.get()));
        // The parentheses around the member access are needed, because a call binds tighter than
        // the .* operator.
        EXPECT_EQ((zelvanCore.*t.core)(0), fromBSTR(V_BSTR(r.value.get())));
    }
}

}  // namespace
}  // namespace vantry::comtest
