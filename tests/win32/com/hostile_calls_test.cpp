// Calls that no script can build, through Vantry.dll as a C++ client makes them: each one
// comes back as an error, hands back no result, and the object answers the next call; and
// null arrays, objects and records, which are values, fault nothing either. A form that
// faults ends this process, and the last test started names it.
#include <windows.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include "ComClient.h"
#include "HostileCalls.h"

namespace vantry::comtest {
namespace {

using hostile::Form;

struct Case {
    const wchar_t* progId;
    Form form;
    bool errorOwed;  // false for the null values, which are sound values
};

std::vector<Case> cases() {
    std::vector<Case> all;
    const struct {
        const wchar_t* progId;
        const std::vector<hostile::Shape>& shapes;
    } classes[] = {{L"Vantry.DBInterface", hostile::dbInterfaceShapes()},
                   {L"Vantry.ZelvanInfo", hostile::zelvanInfoShapes()}};
    for (const auto& c : classes) {
        for (Form& f : hostile::hostileForms(c.shapes)) all.push_back({c.progId, f, true});
        for (Form& f : hostile::nullValueForms(c.shapes)) all.push_back({c.progId, f, false});
    }
    return all;
}

class HostileCalls : public ::testing::TestWithParam<Case> {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(S_OK, vantryDll().registerServer()); }
};

TEST_P(HostileCalls, FaultNothingAndLeaveTheObjectUsable) {
    const Case& c = GetParam();
    SCOPED_TRACE(c.form.label);
    CLSID clsid{};
    ASSERT_EQ(S_OK, ::CLSIDFromProgID(c.progId, &clsid));
    ComPtr<IDispatch> object;
    ASSERT_EQ(S_OK, ::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, object.put_void()));

    const hostile::Outcome out = hostile::invokeForm(object.get(), c.form);
    if (c.errorOwed) {
        EXPECT_TRUE(FAILED(out.hr));
    }
    if (FAILED(out.hr)) {
        EXPECT_TRUE(out.resultEmpty);
    }

    // DebugPrint is a member of both classes and takes any text.
    UniqueBstr text = bstr(L"x");
    const DispatchResult next = invoke(object.get(), dispidOf(object.get(), L"DebugPrint"), {stringArg(text.get())});
    EXPECT_EQ(S_OK, next.hr);
}

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    std::string name = (info.param.progId[7] == L'D' ? "DB_" : "Zelvan_") + std::to_string(info.index);
    return name;
}

INSTANTIATE_TEST_SUITE_P(Forms, HostileCalls, ::testing::ValuesIn(cases()), caseName);

// Name lookups with their arrays missing, a null name, or no names at all.
TEST(HostileNames, ComeBackAsAnError) {
    ASSERT_EQ(S_OK, vantryDll().registerServer());
    for (const wchar_t* progId : {L"Vantry.DBInterface", L"Vantry.ZelvanInfo"}) {
        SCOPED_TRACE(testing::Message() << (progId[7] == L'D' ? "DBInterface" : "ZelvanInfo"));
        CLSID clsid{};
        ASSERT_EQ(S_OK, ::CLSIDFromProgID(progId, &clsid));
        ComPtr<IDispatch> object;
        ASSERT_EQ(S_OK, ::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, object.put_void()));
        wchar_t name[] = L"DebugPrint";
        LPOLESTR names[] = {name, nullptr};
        LPOLESTR nullName[] = {nullptr};
        DISPID ids[2] = {};
        EXPECT_EQ(E_INVALIDARG, object->GetIDsOfNames(IID_NULL, nullptr, 1, LOCALE_USER_DEFAULT, ids));
        EXPECT_EQ(E_POINTER, object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, nullptr));
        EXPECT_EQ(E_INVALIDARG, object->GetIDsOfNames(IID_NULL, nullName, 1, LOCALE_USER_DEFAULT, ids));
        EXPECT_EQ(E_INVALIDARG, object->GetIDsOfNames(IID_NULL, names, 2, LOCALE_USER_DEFAULT, ids));
        EXPECT_EQ(E_INVALIDARG, object->GetIDsOfNames(IID_NULL, names, 0, LOCALE_USER_DEFAULT, ids));
        EXPECT_EQ(S_OK, object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, ids));
    }
}

}  // namespace
}  // namespace vantry::comtest
