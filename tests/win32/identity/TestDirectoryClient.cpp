// A directory client written against the interface layouts as plain tables of function
// pointers, independent of the component's own declarations, so that a slot out of place
// on either side shows as a wrong call in the log.
#include <windows.h>
#include <oleauto.h>

#include <map>
#include <string>
#include <vector>

#include "ComClientKit.h"
#include "TestServerLog.h"

namespace {

// These identifiers and the slot tables below are what a caller has to match exactly; nothing here
// is taken from the component's own headers.
constexpr CLSID kClientClass = {0x0075A089, 0x4B64, 0x11D3, {0x9B, 0xA3, 0x00, 0xE0, 0x29, 0x05, 0xD0, 0x2B}};
constexpr IID kDirectoryIid = {0x0075A084, 0x4B64, 0x11D3, {0x9B, 0xA3, 0x00, 0xE0, 0x29, 0x05, 0xD0, 0x2B}};
constexpr IID kServiceListIid = {0x0075A085, 0x4B64, 0x11D3, {0x9B, 0xA3, 0x00, 0xE0, 0x29, 0x05, 0xD0, 0x2B}};
constexpr IID kServiceIid = {0x0075A082, 0x4B64, 0x11D3, {0x9B, 0xA3, 0x00, 0xE0, 0x29, 0x05, 0xD0, 0x2B}};
const std::wstring kDataSources = L"{79f2969d-5113-11d3-9ba4-00e02905d02b}";
const std::wstring kSql = L"{79f29695-5113-11d3-9ba4-00e02905d02b}";

using vantry::comkit::text;

// Shortens the two known type strings for the log and passes any other string through, so an
// unexpected type shows in full. The comparison is case-sensitive: a type spelt with upper-case
// hex digits is logged in full, and lists() does not find it either.
std::wstring typeName(const std::wstring& type) {
    return type == kDataSources ? L"DS" : type == kSql ? L"SQL" : type;
}

// The directory of server ZSERVER.
const std::map<std::wstring, std::vector<std::wstring>>& lists() {
    static const std::map<std::wstring, std::vector<std::wstring>> value = {
        {kDataSources, {L"PLANT1", L"PLANT2"}}, {kSql, {L"SQLONLY"}}};
    return value;
}

// Answers one entry's property in a VARIANT whose type differs by entry: Port is the number 5001
// for PLANT1 but the string "5002" for PLANT2, and NodeNumber is a VT_I2 for one and VT_NULL for
// the other. VT_ERROR serves as the marker for a missing property and has to stay distinct from
// VT_NULL, which is a real answer.
VARIANT property(const std::wstring& entry, const std::wstring& name) {
    VARIANT v;
    VariantInit(&v);
    auto string = [&](const wchar_t* s) { V_VT(&v) = VT_BSTR; V_BSTR(&v) = SysAllocString(s); };
    if (entry == L"PLANT1" && name == L"Host") string(L"ordo1");
    else if (entry == L"PLANT1" && name == L"Port") { V_VT(&v) = VT_I4; V_I4(&v) = 5001; }
    else if (entry == L"PLANT1" && name == L"NodeNumber") { V_VT(&v) = VT_I2; V_I2(&v) = 3; }
    else if (entry == L"PLANT2" && name == L"Host") string(L"ordo2");
    else if (entry == L"PLANT2" && name == L"Port") string(L"5002");
    else if (entry == L"PLANT2" && name == L"NodeNumber") V_VT(&v) = VT_NULL;
    else if (entry == L"SQLONLY" && name == L"Port") { V_VT(&v) = VT_I4; V_I4(&v) = 1433; }
    else V_VT(&v) = VT_ERROR;  // no such property
    return v;
}

// One object layout for all three interfaces: the table pointer first, as COM expects.
struct Object {
    // Object must not gain a virtual member or base: the compiler's own table pointer would then
    // take offset 0 and callers would index that table instead.
    const void* vtbl;
    LONG refs;
    // The one interface, besides IUnknown, that QueryInterface grants. It is kept by address, so
    // it has to point at a constant that outlives the object.
    const IID* iid;
    std::wstring server;  // directory: the server last set; service: its entry; list: its type
};

HRESULT STDMETHODCALLTYPE QueryInterface(Object* self, REFIID iid, void** out) {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, *self->iid)) {
        *out = self;
        InterlockedIncrement(&self->refs);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}
ULONG STDMETHODCALLTYPE AddRef(Object* self) { return static_cast<ULONG>(InterlockedIncrement(&self->refs)); }
ULONG STDMETHODCALLTYPE Release(Object* self) {
    LONG left = InterlockedDecrement(&self->refs);
    if (left == 0) {
        delete self;
        testservers::objectReleased();
    }
    return static_cast<ULONG>(left);
}

// The object starts with one reference, which belongs to the caller; the methods below pass it on
// to their client through the out parameter.
Object* create(const void* vtbl, const IID& iid, std::wstring state) {
    testservers::objectCreated();
    return new Object{vtbl, 1, &iid, std::move(state)};
}

// ---- service ----
HRESULT STDMETHODCALLTYPE GetProperty(Object* self, BSTR name, VARIANT* value) {
    // Recorded ahead of the lookup, so a request for an unknown property appears in the log too.
    testservers::record(L"GetProperty " + text(name));
    VARIANT v = property(self->server, text(name));
    // On failure the caller's variant is left untouched and v owns nothing that needs freeing. On
    // success the plain assignment hands any BSTR over to the caller, so v must not be cleared
    // here.
    if (V_VT(&v) == VT_ERROR) return E_FAIL;
    *value = v;
    return S_OK;
}
struct ServiceVtbl {
    void* queryInterface; void* addRef; void* release;
    // Slot 3, directly after the three of IUnknown. The order of the members is the binary
    // contract, and the initializer below has to follow it.
    HRESULT(STDMETHODCALLTYPE* getProperty)(Object*, BSTR, VARIANT*);
};
const ServiceVtbl serviceVtbl = {(void*)QueryInterface, (void*)AddRef, (void*)Release, GetProperty};

// ---- service list ----
HRESULT STDMETHODCALLTYPE Count(Object* self, LONG* count) {
    testservers::record(L"Count");
    *count = static_cast<LONG>(lists().at(self->server).size());
    return S_OK;
}
HRESULT STDMETHODCALLTYPE ItemName(Object* self, LONG position, VARIANT_BOOL* flag, BSTR* name) {
    testservers::record(L"ItemName " + std::to_wstring(position) + L" " + std::to_wstring(*flag));
    const auto& entries = lists().at(self->server);
    if (position < 0 || position >= static_cast<LONG>(entries.size())) return E_INVALIDARG;
    *name = SysAllocString(entries[static_cast<size_t>(position)].c_str());
    return S_OK;
}
struct ListVtbl {
    void* queryInterface; void* addRef; void* release;
    HRESULT(STDMETHODCALLTYPE* count)(Object*, LONG*);
    HRESULT(STDMETHODCALLTYPE* itemName)(Object*, LONG, VARIANT_BOOL*, BSTR*);
};
const ListVtbl listVtbl = {(void*)QueryInterface, (void*)AddRef, (void*)Release, Count, ItemName};

// ---- directory ----
HRESULT STDMETHODCALLTYPE SetServer(Object* self, BSTR server) {
    testservers::record(L"SetServer " + text(server));
    // The name is accepted unchecked; a wrong one shows only when GetServiceList or GetService
    // compares it.
    self->server = text(server);
    return S_OK;
}
// Fills slots 4 and 6 of the directory's table so that the methods behind them keep their places.
// A call that lands here leaves a line in the log as well as an error.
HRESULT STDMETHODCALLTYPE UnusedSlot(Object*) {
    testservers::record(L"unused slot called");
    return E_UNEXPECTED;
}
HRESULT STDMETHODCALLTYPE GetServiceList(Object* self, BSTR type, Object** list) {
    testservers::record(L"GetServiceList " + typeName(text(type)));
    // A new directory has an empty server name, so this fails until SetServer has been called with
    // exactly "ZSERVER".
    if (self->server != L"ZSERVER" || !lists().count(text(type))) return E_FAIL;
    *list = create(&listVtbl, kServiceListIid, text(type));
    return S_OK;
}
HRESULT STDMETHODCALLTYPE GetService(Object* self, BSTR type, BSTR entry, Object** service) {
    testservers::record(L"GetService " + typeName(text(type)) + L" " + text(entry));
    // The type goes only into the log, and the entry is not checked: an unknown one still gets a
    // service object, whose GetProperty then fails for each name.
    if (self->server != L"ZSERVER") return E_FAIL;
    *service = create(&serviceVtbl, kServiceIid, text(entry));
    return S_OK;
}
// The table's indexes are 3 for setServer, 5 for getServiceList and 7 for getService. The numbers
// in slot2 and slot4 count from 1 after IUnknown's three, so they stand at indexes 4 and 6.
struct DirectoryVtbl {
    void* queryInterface; void* addRef; void* release;
    HRESULT(STDMETHODCALLTYPE* setServer)(Object*, BSTR);
    HRESULT(STDMETHODCALLTYPE* slot2)(Object*);
    HRESULT(STDMETHODCALLTYPE* getServiceList)(Object*, BSTR, Object**);
    HRESULT(STDMETHODCALLTYPE* slot4)(Object*);
    HRESULT(STDMETHODCALLTYPE* getService)(Object*, BSTR, BSTR, Object**);
};
const DirectoryVtbl directoryVtbl = {(void*)QueryInterface, (void*)AddRef, (void*)Release, SetServer,
                                     UnusedSlot, GetServiceList, UnusedSlot, GetService};

// ---- class factory ----
struct Factory : IClassFactory {
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
            *out = this;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The factory is a static object that is never deleted, so the counts are fixed and
    // QueryInterface need not add a reference.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
        if (outer) return CLASS_E_NOAGGREGATION;
        testservers::record(L"CreateInstance");
        Object* client = create(&directoryVtbl, kDirectoryIid, L"");
        // The client goes from one reference to two here and back to one after the Release,
        // leaving the caller the only owner. If the interface is refused, that same Release
        // destroys it. The :: is needed because the factory's own members hide the free functions
        // of these names.
        HRESULT status = ::QueryInterface(client, iid, out);
        ::Release(client);
        return status;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};
Factory factory;

}  // namespace

namespace testservers {
HRESULT directoryClassObject(REFCLSID clsid, REFIID iid, void** out, bool* handled) {
    *handled = IsEqualCLSID(clsid, kClientClass);
    // A matching class counts as handled even when the interface is refused, so DllGetClassObject
    // returns that error instead of trying the next server.
    return *handled ? factory.QueryInterface(iid, out) : CLASS_E_CLASSNOTAVAILABLE;
}
}  // namespace testservers
