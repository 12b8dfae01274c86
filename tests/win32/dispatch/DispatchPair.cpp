/*
 * Sends one late-bound call down two routes and turns everything observable about it into text, so
 * that two runs can be compared as strings. A Call becomes a DISPPARAMS in account(), which
 * invokes the object and then records result, exception, arguments, error info and default-value
 * reads. DispatchPair::run does this on both objects and appends each one's host calls and state.
 * The objects keep their state from one run to the next, so both must see the same calls in the
 * same order.
 */
#include "DispatchPair.h"

#include <cstdio>
#include <sstream>

#include "platform/InMemoryServices.h"
#include "platform/win32/WinHandles.h"

namespace vantry::dispatchtest {
namespace {

using win32::ComPtr;

// Describes a counted copy, so embedded nulls survive and the caller keeps `s`. A null BSTR stays
// null and reads differently from an empty one.
std::string shown(BSTR s) {
    Value v;
    V_VT(v.get()) = VT_BSTR;
    V_BSTR(v.get()) = s ? ::SysAllocStringLen(s, ::SysStringLen(s)) : nullptr;
    return describe(*v);
}

std::string shown(const std::string& bytes) {
    std::string out;
    for (const char byte : bytes) {
        // Where char is signed, byte 0xE9 would be negative and widen to 0xffffffe9; through
        // unsigned char it prints as \xe9.
        const auto c = static_cast<unsigned char>(byte);
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02x", c);
            out += code;
        }
    }
    return out;
}

// A prefilled EXCEPINFO shows which fields a call wrote.
EXCEPINFO prefilledException() {
    // Zeroed first, so the three strings are null and can be freed even if the call writes none.
    EXCEPINFO e{};
    e.wCode = 0x1234;
    e.wReserved = 0x5678;
    e.dwHelpContext = 77;
    e.scode = 0x11111111;
    return e;
}

// Also frees the strings, which belong to the receiver of an EXCEPINFO. The pointers dangle
// afterwards, so call it once for each structure.
std::string describeException(EXCEPINFO& e) {
    std::ostringstream out;
    out << "wCode " << e.wCode << ", wReserved " << e.wReserved << ", scode " << hex(static_cast<unsigned long>(e.scode))
        << ", description " << shown(e.bstrDescription) << ", source " << shown(e.bstrSource)
        << ", help file " << shown(e.bstrHelpFile) << ", help context " << e.dwHelpContext
        << ", deferred fill-in " << (e.pfnDeferredFillIn ? "set" : "none") << ", reserved "
        << (e.pvReserved ? "set" : "none");
    ::SysFreeString(e.bstrDescription);
    ::SysFreeString(e.bstrSource);
    ::SysFreeString(e.bstrHelpFile);
    return out.str();
}

// GetErrorInfo takes the error object off the thread, so a second call would find none.
std::string errorInfoLeft() {
    ComPtr<IErrorInfo> info;
    if (::GetErrorInfo(0, info.put()) != S_OK || !info) return "none";
    win32::UniqueBstr description, source;
    info->GetDescription(description.put());
    info->GetSource(source.put());
    return shown(description.get()) + " from " + shown(source.get());
}

template <typename Object>
HRESULT invokeBy(Object& object, Path path, DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* exception, UINT* argErr) {
    if (path == Path::Invoke)
        return object.Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, params, result, exception, argErr);
    return object.invokeThroughTypeLibrary(id, flags, params, result, exception, argErr);
}

}  // namespace

// The argument only borrows from `storage`: it must not be cleared, and `storage` must neither
// move nor die while it is in use.
VARIANTARG passed(Value& storage, Pass pass) {
    VARIANTARG arg;
    ::VariantInit(&arg);
    switch (pass) {
    case Pass::Value:
        arg = *storage;  // shallow: the storage keeps ownership
        break;
    case Pass::Variable:
        V_VT(&arg) = VT_BYREF | VT_VARIANT;
        V_VARIANTREF(&arg) = storage.get();
        break;
    case Pass::TypedRef:
        // A stored VT_I2 goes out as VT_BYREF | VT_I2, pointing at the short inside `storage`.
        V_VT(&arg) = VT_BYREF | V_VT(storage.get());
        V_BYREF(&arg) = &V_I4(storage.get());  // every member of the value union starts here
        break;
    }
    return arg;
}

std::string Account::text() const {
    return "hr " + hex(static_cast<unsigned long>(hr)) + "\nresult " + result + "\nargErr " + std::to_string(argErr) +
           "\n" + rest;
}

template <typename Object>
Account account(Object& object, Path path, const Call& call) {
    const size_t count = call.args.size();
    // The named arguments are the tail of `args`, so there must be at least as many arguments as
    // named ids; otherwise this unsigned subtraction wraps.
    const size_t positional = count - call.named.size();
    std::vector<Value> storage;
    // All values are in place before passed() takes addresses, since a growing vector would move
    // them and leave the references dangling.
    for (const Arg& a : call.args) storage.push_back(a.make());

    // Named arguments first, then the positional ones from the last to the first.
    std::vector<VARIANTARG> rgvarg;
    // With arguments a, b, c and one named id, rgvarg is c, b, a: c is named, and rgvarg[0] pairs
    // with named[0] as DISPPARAMS requires.
    for (size_t i = positional; i < count; ++i) rgvarg.push_back(passed(storage[i], call.args[i].pass));
    for (size_t i = positional; i-- > 0;) rgvarg.push_back(passed(storage[i], call.args[i].pass));
    // A copy, because DISPPARAMS wants a non-const pointer and `call` is const.
    std::vector<DISPID> named = call.named;
    DISPPARAMS params{rgvarg.empty() ? nullptr : rgvarg.data(), named.empty() ? nullptr : named.data(),
                      static_cast<UINT>(count), static_cast<UINT>(named.size())};

    VARIANT result;
    ::VariantInit(&result);
    EXCEPINFO exception = prefilledException();
    UINT argErr = kArgErrUntouched;
    ::SetErrorInfo(0, nullptr);
    // Reset only now, after the arguments are made, so that the reads counted below come from the
    // call itself.
    resetDefaultValueReads();

    // An output the client leaves out is passed as null; its local then keeps its initial value
    // and is described as EMPTY, the prefilled fields or 0xDEAD.
    const HRESULT hr = invokeBy(object, path, call.id, call.flags, &params, call.withResult ? &result : nullptr,
                                call.withException ? &exception : nullptr, call.withArgErr ? &argErr : nullptr);

    std::ostringstream out;
    out << "exception " << describeException(exception) << "\nargs after:";
    // Read from `storage` in script order, so whatever the callee wrote through a reference shows
    // up here.
    for (size_t i = 0; i < count; ++i) out << " [" << describe(*storage[i]) << "]";
    out << "\nerror info left " << errorInfoLeft() << "\ndefault values read " << defaultValueReads() << "\n";
    // The result is turned into text before it is cleared.
    Account a{hr, describe(result), argErr, out.str()};
    ::VariantClear(&result);
    return a;
}

// The template's body is visible only here, so each object type that other files call it with
// needs an instantiation, or linking fails.
template Account account(com::DBInterfaceObject&, Path, const Call&);
template Account account(com::ZelvanInfoObject&, Path, const Call&);

// Integers come first and buffers after them, whatever their order in the host's own signature.
std::string hostCalls(testing::ScriptedHost& host) {
    std::ostringstream out;
    for (const testing::HostCall& c : host.calls) {
        out << c.entry << "(node " << c.node;
        for (int32_t v : c.ints) out << ", " << v;
        for (const std::string& b : c.buffers) out << ", \"" << shown(b) << "\"";
        out << ")\n";
    }
    return out.str();
}

// Both HRESULTs are part of the text, so a getter that fails on one object only also makes the
// accounts differ.
std::string state(com::DBInterfaceObject& object) {
    win32::UniqueBstr connect;
    short page = 0, tags = 0;
    HRESULT a = object.ConnectString(connect.put());
    HRESULT b = object.get_HandleCnt(&page, &tags);
    return "state " + hex(static_cast<unsigned long>(a)) + " " + shown(connect.get()) + ", tags " +
           hex(static_cast<unsigned long>(b)) + " " + std::to_string(tags) + "\n";
}

namespace {

// Runs the same steps on each object, so that a handle means the same tag on both. The tags go to
// page 0.
void openPage(com::DBInterfaceObject& object) {
    short status = 0;
    win32::UniqueBstr connect(::SysAllocString(L"plant=demo"));
    object.DBConnect(connect.get(), &status);
    object.NewPage(&status);
    const wchar_t* names[] = {L"A.MODE", L"B.PV", L"C.SUM"};
    const short uses[] = {1, 2, 4096};
    for (int i = 0; i < 3; ++i) {
        win32::UniqueBstr name(::SysAllocString(names[i]));
        object.AddTagName(name.get(), 0, uses[i], 0, &status);
    }
}

}  // namespace

namespace {

// The scripted host, and in-memory identity services for DefaultDomain and AnonymousUser.
Platform platformOf(const testing::TestPlatform& env) {
    // Each call builds its own metabase and security object, so the two objects of a pair share
    // neither.
    Platform p = env.platform();
    p.registry = makeMachineRegistry("PLANTWEB");
    auto metabase = std::make_shared<InMemoryMetabase>();
    metabase->SetProperty(u"IIS://localhost/W3SVC/1/Root", u"DefaultLogonDomain", Variant(BStr(u"PLANT")));
    p.metabase = metabase;
    p.security = std::make_shared<ThreadImpersonation>();
    return p;
}

}  // namespace

// The environments are declared before the objects, so they exist when platformOf reads them and
// outlive the objects at destruction. attach takes over the reference that `new` made.
DispatchPair::DispatchPair()
    : direct(ComPtr<com::DBInterfaceObject>::attach(new com::DBInterfaceObject(platformOf(directEnv)))),
      library(ComPtr<com::DBInterfaceObject>::attach(new com::DBInterfaceObject(platformOf(libraryEnv)))) {
    openPage(*direct.get());
    openPage(*library.get());
}

std::pair<Account, Account> DispatchPair::run(const Call& call) {
    // Drops what the constructor or an earlier run left in the host logs.
    directEnv.host->clearCalls();
    libraryEnv.host->clearCalls();
    Account byInvoke = account(*direct.get(), Path::Invoke, call);
    byInvoke.rest += hostCalls(*directEnv.host) + state(*direct.get());
    Account byLibrary = account(*library.get(), Path::TypeLibrary, call);
    byLibrary.rest += hostCalls(*libraryEnv.host) + state(*library.get());
    return {byInvoke, byLibrary};
}

}  // namespace vantry::dispatchtest
