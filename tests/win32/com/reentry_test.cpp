// Page code run while a call's arguments convert, through Vantry.dll: an argument that is an
// object runs its default property, which assigns or empties the page's other variables,
// closes the page or calls the object again. Each call is made through the object's
// IDispatch::Invoke and through the type library's Invoke (ITypeInfo::Invoke over the virtual
// table) on a twin object; both must see the values the arguments had when the call began,
// and answer alike. This suite has no host library, so pages do not open: what the host
// would see is checked by the dispatch suite; here, that a member reading a string freed
// meanwhile (which ends the process) and any other difference between the two ways show in
// the DLL itself, in either bitness.
#include <windows.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ComClient.h"
#include "InterfaceTables.h"

namespace vantry::comtest {
namespace {

// An object whose default property runs `pageCode` and then gives `value`.
class PageCodeObject final : public IDispatch {
public:
    PageCodeObject(std::function<void()> pageCode, VARIANT value) : pageCode_(std::move(pageCode)), value_(value) {}
    ~PageCodeObject() { ::VariantClear(&value_); }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        *object = nullptr;
        if (!::IsEqualGUID(riid, IID_IUnknown) && !::IsEqualGUID(riid, IID_IDispatch)) return E_NOINTERFACE;
        *object = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return DISP_E_BADINDEX; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                                     UINT*) override {
        if (id != DISPID_VALUE || !(flags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;
        pageCode_();
        if (!result) return S_OK;
        ::VariantInit(result);
        return ::VariantCopy(result, &value_);
    }

private:
    std::function<void()> pageCode_;
    VARIANT value_;
    ULONG refs_ = 1;
};

VARIANT textValue(const std::wstring& s) {
    VARIANT v;
    V_VT(&v) = VT_BSTR;
    V_BSTR(&v) = ::SysAllocStringLen(s.data(), static_cast<UINT>(s.size()));
    return v;
}

// The page's variables as page code reaches them, and the object called.
struct Page {
    std::vector<VARIANT>& variables;
    _DBInterface* db;
};

// A call whose arguments are script variables; `objectAt`'s holds the page-code object.
struct ReentrantCall {
    const char* label;
    const wchar_t* member;
    std::vector<std::function<VARIANT()>> variables;  // script order
    size_t objectAt;
    std::function<VARIANT()> objectValue;
    std::function<void(Page&)> pageCode;
};

std::function<VARIANT()> textOf(const std::wstring& s) {
    return [s] { return textValue(s); };
}
std::function<VARIANT()> shortOf(short v) {
    return [v] { return shortArg(v); };
}
const std::function<VARIANT()> theObject = [] { return shortArg(0); };  // replaced by the object

std::wstring shown(const VARIANT& v) {
    if (V_VT(&v) == VT_BSTR) return L"\"" + text(V_BSTR(&v)) + L"\"";
    UniqueVariant t;
    if (FAILED(::VariantChangeType(t.get(), const_cast<VARIANT*>(&v), 0, VT_BSTR))) return L"vt " + std::to_wstring(V_VT(&v));
    return L"vt " + std::to_wstring(V_VT(&v)) + L" " + text(V_BSTR(t.get()));
}

class Reentry : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(S_OK, vantryDll().registerServer()); }

    // An object as a page makes it: connected (no host library here, so no page opens).
    static ComPtr<_DBInterface> openObject() {
        ComPtr<_DBInterface> db;
        EXPECT_EQ(S_OK, ::CoCreateInstance(kDBInterfaceClsid, nullptr, CLSCTX_INPROC_SERVER, kDBInterfaceIid,
                                           db.put_void()));
        short status = 0;
        UniqueBstr connect = bstr(L"plant=demo;loops=12;seed=1");
        db->DBConnect(connect.get(), &status);
        return db;
    }

    // The type library's Invoke: the library's description of the virtual table.
    static ComPtr<ITypeInfo> vtableTypes(_DBInterface* db) {
        ComPtr<ITypeInfo> dispatchTypes, vtable;
        HREFTYPE ref = 0;
        EXPECT_EQ(S_OK, db->GetTypeInfo(0, LOCALE_USER_DEFAULT, dispatchTypes.put()));
        EXPECT_EQ(S_OK, dispatchTypes->GetRefTypeOfImplType(static_cast<UINT>(-1), &ref));
        EXPECT_EQ(S_OK, dispatchTypes->GetRefTypeInfo(ref, vtable.put()));
        return vtable;
    }

    // What one way showed: HRESULT, result, the exception's code and the variables afterwards.
    static std::wstring run(const ReentrantCall& call, bool byTypeLibrary) {
        ComPtr<_DBInterface> db = openObject();
        std::vector<VARIANT> variables;
        for (const auto& make : call.variables) variables.push_back(make());
        Page page{variables, db.get()};
        ::VariantClear(&variables[call.objectAt]);
        V_VT(&variables[call.objectAt]) = VT_DISPATCH;
        V_DISPATCH(&variables[call.objectAt]) = new PageCodeObject([&] { call.pageCode(page); }, call.objectValue());
        std::vector<VARIANT> rgvarg;
        for (size_t i = variables.size(); i-- > 0;) rgvarg.push_back(refVariantArg(&variables[i]));
        DISPPARAMS params{rgvarg.data(), nullptr, static_cast<UINT>(rgvarg.size()), 0};

        const DISPID id = dispidOf(db.get(), call.member);
        VARIANT result;
        ::VariantInit(&result);
        EXCEPINFO exception{};
        UINT argErr = 0;
        const WORD flags = DISPATCH_METHOD | DISPATCH_PROPERTYGET;
        const HRESULT hr = byTypeLibrary ? vtableTypes(db.get())->Invoke(db.get(), id, flags, &params, &result,
                                                                         &exception, &argErr)
                                         : db->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, &result,
                                                      &exception, &argErr);
        // A member that failed gives no result; Wine's type library hands back an empty one.
        if (hr == DISP_E_EXCEPTION) ::VariantClear(&result);
        std::wstring out = L"hr " + std::to_wstring(hr) + L", result " + shown(result) + L", exception " +
                           std::to_wstring(exception.scode) + L", variables after:";
        for (size_t i = 0; i < variables.size(); ++i)
            if (i != call.objectAt) out += L" [" + shown(variables[i]) + L"]";
        ::VariantClear(&result);
        ::SysFreeString(exception.bstrDescription);
        ::SysFreeString(exception.bstrSource);
        ::SysFreeString(exception.bstrHelpFile);
        for (VARIANT& v : variables) ::VariantClear(&v);
        return out;
    }
};

void assign(Page& p, size_t at, VARIANT value) {
    ::VariantClear(&p.variables[at]);
    p.variables[at] = value;
}

TEST_F(Reentry, EachMemberSeesItsArgumentsAsTheCallBegan) {
    const auto reassignFirst = [](Page& p) { assign(p, 0, textValue(L"TIC102.PV")); };
    const auto emptyFirst = [](Page& p) { assign(p, 0, VARIANT{}); };
    const std::wstring longData(1 << 20, L'7');  // freed back to the system when emptied
    const ReentrantCall calls[] = {
        {"AddTagName, Use's default property assigns TagName", L"AddTagName",
         {textOf(L"TIC102.SP"), shortOf(0), theObject, shortOf(0)}, 2, [] { return shortArg(2); }, reassignFirst},
        {"AddTagName, Use's default property empties TagName", L"AddTagName",
         {textOf(L"TIC102.SP"), shortOf(0), theObject, shortOf(0)}, 2, [] { return shortArg(2); }, emptyFirst},
        {"PutTag, Handle's default property empties a long Data", L"PutTag",
         {textOf(longData), theObject, shortOf(0)}, 1, [] { return shortArg(1); }, emptyFirst},
        {"PutTag, Handle's default property empties Data", L"PutTag",
         {textOf(L"120.5"), theObject, shortOf(0)}, 1, [] { return shortArg(1); }, emptyFirst},
        {"doPutTag, PageNdx's default property assigns Data", L"doPutTag",
         {textOf(L"120.5"), shortOf(1), shortOf(0), theObject}, 3, [] { return shortArg(0); },
         [](Page& p) { assign(p, 0, textValue(L"99.25")); }},
        {"GetChoice, Direction's default property empties CurrentChoice", L"GetChoice",
         {shortOf(1), textOf(L"AUTO"), theObject, shortOf(0)}, 2, [] { return shortArg(1); },
         [](Page& p) { assign(p, 1, VARIANT{}); }},
        {"BeUser, userName's default property empties Domain", L"BeUser",
         {textOf(L"PLANT"), theObject}, 1, [] { return textValue(L"operator"); }, emptyFirst},
        {"AddTagName, Use's default property closes the page", L"AddTagName",
         {textOf(L"TIC102.SP"), shortOf(0), theObject, shortOf(0)}, 2, [] { return shortArg(2); },
         [](Page& p) {
             short status = 0;
             p.db->DBClose(0, &status);
         }},
        {"AddTagName, Use's default property registers a tag of its own", L"AddTagName",
         {textOf(L"TIC102.SP"), shortOf(0), theObject, shortOf(0)}, 2, [] { return shortArg(2); },
         [](Page& p) {
             short handle = 0;
             UniqueBstr name = bstr(L"FIC101.MODE");
             p.db->AddTagName(name.get(), 0, 1, 0, &handle);
         }},
        {"MoveTags, FromTagName's default property closes the page", L"MoveTags",
         {theObject, textOf(L"FIC101.SP"), shortOf(0), shortOf(0)}, 0, [] { return textValue(L"FIC101.PV"); },
         [](Page& p) {
             short status = 0;
             p.db->DBClose(0, &status);
         }},
    };
    for (const ReentrantCall& call : calls) {
        SCOPED_TRACE(call.label);
        const std::wstring byLibrary = run(call, true);
        const std::wstring byInvoke = run(call, false);
        EXPECT_EQ(byLibrary, byInvoke);
    }
}

}  // namespace
}  // namespace vantry::comtest
