// A metabase provider for the "IIS" moniker: its class object parses the display name to a
// pointer moniker on a site object, whose properties are read through IDispatch by name.
#include <windows.h>
#include <oleauto.h>

#include <string>

#include "TestServerLog.h"
#include "TestServers.h"

namespace {

// GetIDsOfNames gives out these numbers and Invoke gets them back, so the two must agree on them.
constexpr DISPID kDefaultLogonDomain = 1;
constexpr DISPID kAnonymousUserName = 2;
const std::wstring kRoot = L"IIS://LocalHost/W3SVC/1/Root";

// Both properties of /Typed/NAME: a value of a type that scripts rarely meet.
bool typedProperty(const std::wstring& name, VARIANT* out) {
    if (name == L"Byte") {
        V_VT(out) = VT_UI1, V_UI1(out) = 200;
    } else if (name == L"Long64") {
        // Does not fit in 32 bits, so a reader that narrows the value loses part of it.
        V_VT(out) = VT_I8, V_I8(out) = 5000000000LL;
    } else if (name == L"Unsigned") {
        // Above the largest signed 32-bit value, 2147483647; read as signed it would be
        // -294967296.
        V_VT(out) = VT_UI4, V_UI4(out) = 4000000000u;
    } else if (name == L"Decimal") {
        DECIMAL value{};
        value.scale = 2;
        value.Lo32 = 12345;  // 123.45
        V_DECIMAL(out) = value;
        V_VT(out) = VT_DECIMAL;  // after the value: the DECIMAL overlays the type field
    } else if (name == L"Array") {
        SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, 2);
        // Without memory for the array the property is reported as absent, and out stays empty.
        if (!array) return false;
        // Fills the array with 10 and 20. SafeArrayPutElement stores a copy, and a VT_I4 element
        // owns nothing, so no clearing is needed in the loop.
        for (LONG i = 0; i < 2; ++i) {
            VARIANT element;
            V_VT(&element) = VT_I4, V_I4(&element) = 10 * (i + 1);
            SafeArrayPutElement(array, &i, &element);
        }
        // The variant owns the array from here on; clearing the variant destroys it.
        V_VT(out) = VT_ARRAY | VT_VARIANT, V_ARRAY(out) = array;
    } else {
        return false;
    }
    return true;
}

// The test site's directories: the root with no default logon domain, /Sales with both
// set (spaces around the domain), /Ops with an empty domain variant and a null user, and
// /Typed/NAME (see above).
bool siteProperty(const std::wstring& path, DISPID id, VARIANT* out) {
    // Done before any path is compared, so a false return leaves an empty variant that needs no
    // clearing. ParseDisplayName relies on this when its probe fails.
    VariantInit(out);
    auto string = [&](const wchar_t* s) { V_VT(out) = VT_BSTR; V_BSTR(out) = SysAllocString(s); };
    // The closing slash belongs to the prefix: "/Typed/Byte" under the root leaves "Byte" as the
    // name, while "/Typed" alone is an unknown path. Paths are compared case-sensitively.
    const std::wstring typed = kRoot + L"/Typed/";
    if (path == kRoot) string(id == kDefaultLogonDomain ? L"" : L"IUSR_TEST");
    else if (path == kRoot + L"/Sales") string(id == kDefaultLogonDomain ? L"  CORP  " : L"IUSR_SALES");
    else if (path == kRoot + L"/Ops") V_VT(out) = id == kDefaultLogonDomain ? VT_EMPTY : VT_NULL;
    else if (path.compare(0, typed.size(), typed) == 0) return typedProperty(path.substr(typed.size()), out);
    else return false;
    return true;
}

class SiteObject final : public IDispatch {
public:
    explicit SiteObject(std::wstring path) : path_(std::move(path)) { testservers::objectCreated(); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch)) {
            *out = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
    ULONG STDMETHODCALLTYPE Release() override {
        LONG left = InterlockedDecrement(&refs_);
        if (left == 0) {
            testservers::record(L"site released");
            testservers::objectReleased();
            delete this;
        }
        return static_cast<ULONG>(left);
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override { *count = 0; return S_OK; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        testservers::record(std::wstring(L"GetIDsOfNames ") + names[0] + testservers::currentIdentity());
        if (count != 1) return E_INVALIDARG;
        if (lstrcmpiW(names[0], L"DefaultLogonDomain") == 0) ids[0] = kDefaultLogonDomain;
        else if (lstrcmpiW(names[0], L"AnonymousUserName") == 0) ids[0] = kAnonymousUserName;
        else { ids[0] = DISPID_UNKNOWN; return DISP_E_UNKNOWNNAME; }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO*, UINT*) override {
        testservers::record(L"Invoke " + std::to_wstring(id) + L" flags " + std::to_wstring(flags) +
                            L" args " + std::to_wstring(params ? params->cArgs : 99));
        if (!(flags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;
        if (!result) return E_POINTER;
        return siteProperty(path_, id, result) ? S_OK : DISP_E_MEMBERNOTFOUND;
    }

private:
    LONG refs_ = 1;
    std::wstring path_;
};

class Provider : public IParseDisplayName {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IParseDisplayName)) {
            *out = static_cast<IParseDisplayName*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The provider is a static object, so its reference counts are fixed and nothing frees it.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE ParseDisplayName(IBindCtx*, LPOLESTR name, ULONG* eaten, IMoniker** out) override {
        const std::wstring path = name;
        testservers::record(L"parse " + path + testservers::currentIdentity());
        *out = nullptr;
        VARIANT probe;
        // Asks for a property just to learn whether the path exists; the user name has an answer,
        // if only a null, on each path that siteProperty knows.
        if (!siteProperty(path, kAnonymousUserName, &probe)) return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
        VariantClear(&probe);
        auto* site = new SiteObject(path);
        // The moniker takes its own reference to the site, so the Release below gives up only the
        // creator's. If no moniker was made, that Release destroys the site.
        HRESULT status = CreatePointerMoniker(site, out);
        site->Release();
        // The whole name is reported as parsed, which leaves no rest for the moniker parser to
        // hand on.
        if (SUCCEEDED(status)) *eaten = static_cast<ULONG>(path.size());
        return status;
    }
};
Provider provider;

}  // namespace

namespace testservers {
// Sets handled by the class alone; a refused interface still counts as handled.
HRESULT metabaseClassObject(REFCLSID clsid, REFIID iid, void** out, bool* handled) {
    *handled = IsEqualCLSID(clsid, CLSID_TestMetabaseProvider);
    return *handled ? provider.QueryInterface(iid, out) : CLASS_E_CLASSNOTAVAILABLE;
}
}  // namespace testservers


