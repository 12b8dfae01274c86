// Vantry.dll over a hostlink.dll that writes 8 or 64 bytes past a buffer it fills, called
// through IDispatch as a script calls it: the member raises the automation error that names
// the entry point, the process goes on, and that object makes no further host call. The
// library is the one beside this program, loaded by Vantry.dll itself.
#include <windows.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "ComClientKit.h"
#include "LoadedModules.h"
#include "Vantry_h.h"

namespace vantry::comkit {
namespace {

using win32::ComPtr;

using Arg = std::variant<short, std::wstring>;

struct Outcome {
    HRESULT hr = S_OK;
    std::wstring text;  // a text result
    short number = 0;   // a 16-bit result
    DispatchException error;
};

// A late-bound call with arguments in parameter order, as a script makes it.
Outcome call(IDispatch* db, const wchar_t* member, const std::vector<Arg>& args = {}) {
    std::vector<win32::UniqueBstr> texts;
    texts.reserve(args.size());
    std::vector<VARIANT> values;
    for (const Arg& arg : args) {
        if (const short* number = std::get_if<short>(&arg)) {
            values.push_back(shortArg(*number));
        } else {
            texts.push_back(bstr(std::get<std::wstring>(arg)));
            values.push_back(stringArg(texts.back().get()));
        }
    }
    Outcome o;
    VARIANT result;
    ::VariantInit(&result);
    o.hr = invokeByName(db, member, values, &result, &o.error);
    if (V_VT(&result) == VT_BSTR) o.text = text(V_BSTR(&result));
    if (V_VT(&result) == VT_I2) o.number = V_I2(&result);
    ::VariantClear(&result);
    return o;
}

// The over-writing host's controls, in the copy of hostlink.dll that Vantry.dll loaded.
struct OverrunHost {
    void(__cdecl* arm)(const char* entry, int buffer, int bytes) = nullptr;
    long(__cdecl* calls)() = nullptr;
};

class Overrun : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dll_ = new VantryDll(VANTRY_DLL_PATH);
        // A first object's host call makes Vantry.dll load the library; it stays loaded.
        call(newObject().get(), L"LastComMsg");
        HMODULE loaded = ::GetModuleHandleW(L"hostlink.dll");
        if (!loaded) return;
        findExport(loaded, "overrun_arm", host_.arm);
        findExport(loaded, "overrun_calls", host_.calls);
    }
    static void TearDownTestSuite() {
        delete dll_;
        dll_ = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(host_.arm && host_.calls) << "the loaded hostlink.dll is not the over-writing host";
    }

    static ComPtr<IDispatch> newObject() {
        ComPtr<IClassFactory> factory;
        EXPECT_EQ(S_OK, dll_->getClassObject(CLSID_DBInterface, IID_IClassFactory, factory.put_void()));
        ComPtr<IDispatch> db;
        if (factory) {
            EXPECT_EQ(S_OK, factory->CreateInstance(nullptr, IID_IDispatch, db.put_void()));
        }
        return db;
    }

    static VantryDll* dll_;
    static OverrunHost host_;
};

VantryDll* Overrun::dll_ = nullptr;
OverrunHost Overrun::host_;

// What a case needs before the member call that reaches its entry point.
enum class Stage { Fresh, FreshWithUser, Open, Registered, Created, Uncached };

void reach(IDispatch* db, Stage stage) {
    EXPECT_EQ(S_OK, call(db, L"DBConnect", {std::wstring(L"plant=any")}).hr);
    if (stage == Stage::FreshWithUser) {
        EXPECT_EQ(S_OK, call(db, L"BeUser", {std::wstring(L"PLANT"), std::wstring(L"operator")}).hr);
    }
    if (stage == Stage::Fresh || stage == Stage::FreshWithUser) return;
    EXPECT_EQ(0, call(db, L"NewPage").number);
    if (stage == Stage::Open) return;
    EXPECT_EQ(1, call(db, L"AddTagName", {std::wstring(L"FIC101.PV"), short(0), short(1), short(0)}).number);
    EXPECT_EQ(2, call(db, L"AddTagName", {std::wstring(L"FIC101.SP"), short(0), short(2), short(0)}).number);
    if (stage == Stage::Registered) return;
    EXPECT_EQ(L"V1", call(db, L"GetTag", {short(1), short(0)}).text);
    if (stage == Stage::Created) return;
    EXPECT_EQ(S_OK, call(db, L"ClearDBBuf", {short(0)}).hr);
}

struct Case {
    const char* entry;
    int buffer;          // its place among the entry point's buffers
    const char* buffer_;  // which one, for the trace
    Stage stage;
    const wchar_t* member;
    std::vector<Arg> args;
};

const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        {"hciintr", 1, "connection message", Stage::Fresh, L"NewPage", {}},
        {"hciintr", 0, "connect string", Stage::Fresh, L"NewPage", {}},
        {"hcbeuser", 1, "user", Stage::FreshWithUser, L"NewPage", {}},
        {"GetLastComMsg", 0, "message", Stage::Fresh, L"LastComMsg", {}},
        {"hcnm2id", 0, "name", Stage::Open, L"AddTagName", {std::wstring(L"FIC102.PV"), short(0), short(1), short(0)}},
        {"hcnm2id", 1, "message", Stage::Open, L"AddTagName", {std::wstring(L"FIC102.PV"), short(0), short(1), short(0)}},
        {"hchcrea", 1, "message", Stage::Registered, L"GetTag", {short(1), short(0)}},
        {"hcgetas", 0, "values", Stage::Registered, L"GetTag", {short(1), short(0)}},
        {"hcgetas", 1, "a single read's status", Stage::Uncached, L"GetTag", {short(1), short(0)}},
        {"hcgetas", 2, "a single read's length", Stage::Uncached, L"GetTag", {short(1), short(0)}},
        {"hcgetre", 0, "a single read's value", Stage::Uncached, L"GetTag", {short(2), short(0)}},
        {"hcputas", 0, "value", Stage::Created, L"PutTag", {std::wstring(L"130"), short(1), short(0)}},
        {"hcputas", 2, "reply", Stage::Created, L"PutTag", {std::wstring(L"130"), short(1), short(0)}},
        {"hchndnl", 0, "choice", Stage::Created, L"GetChoice", {short(1), std::wstring(L"MAN"), short(1), short(0)}},
        {"hcientr", 0, "prompt", Stage::Created, L"EntryPrompt", {short(1), short(0)}},
        {"hcxdodo", 2, "third text", Stage::Created, L"SetDetail", {short(1), short(0)}},
        {"hcdmove", 0, "identifier pair", Stage::Created, L"MoveTags",
         {std::wstring(L"FIC101.PV"), std::wstring(L"FIC102.PV"), short(0), short(0)}},
    };
    return all;
}

std::wstring overrunText(const char* entry) {
    std::string text = std::string("hostlink wrote past a buffer in ") + entry;
    return std::wstring(text.begin(), text.end());
}

void expectOverrun(const Outcome& o, const char* entry) {
    EXPECT_EQ(DISP_E_EXCEPTION, o.hr);
    EXPECT_EQ(static_cast<HRESULT>(0x800A0031), o.error.scode);
    EXPECT_EQ(overrunText(entry), o.error.description);
    EXPECT_EQ(L"Vantry.DBInterface", o.error.source);
}

TEST_F(Overrun, EightAndSixtyFourBytesPastABufferRaiseAndTheObjectMakesNoMoreHostCalls) {
    for (const Case& c : cases()) {
        for (int bytes : {8, 64}) {
            SCOPED_TRACE(std::string(c.entry) + ", " + c.buffer_ + ", " + std::to_string(bytes) + " bytes past");
            ComPtr<IDispatch> db = newObject();
            ASSERT_TRUE(db);
            reach(db.get(), c.stage);
            host_.arm(c.entry, c.buffer, bytes);
            expectOverrun(call(db.get(), c.member, c.args), c.entry);

            const long callsBefore = host_.calls();
            expectOverrun(call(db.get(), L"LastComMsg"), c.entry);
            Outcome test = call(db.get(), L"Test");
            EXPECT_EQ(S_OK, test.hr);
            EXPECT_EQ(L"Functional test verified.", test.text);
            db.reset();  // released: its destruction closes nothing at the host either
            EXPECT_EQ(callsBefore, host_.calls());
        }
    }

    // The process goes on, and a new object works as ever.
    host_.arm("", -1, 0);
    ComPtr<IDispatch> db = newObject();
    ASSERT_TRUE(db);
    reach(db.get(), Stage::Created);
    EXPECT_EQ(L"OK", call(db.get(), L"PutTag", {std::wstring(L"130"), short(1), short(0)}).text);
    EXPECT_EQ(L"2.5", call(db.get(), L"GetTag", {short(2), short(0)}).text);
    EXPECT_EQ(0, call(db.get(), L"PageDone", {short(0)}).number);
}

}  // namespace
}  // namespace vantry::comkit
