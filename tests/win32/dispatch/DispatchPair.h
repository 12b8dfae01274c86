// Two DBInterface objects over scripted hosts that take the same calls in the same order:
// one is called through its IDispatch::Invoke (the direct path, and whatever it hands on),
// the other through the type library's Invoke. A call's account covers all that a client and
// the host can see of it, so two accounts that agree mean two calls that behaved alike.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <string>
#include <utility>
#include <vector>

#include "ScriptValues.h"
#include "com/DBInterfaceObject.h"
#include "com/ZelvanInfoObject.h"
#include "platform/win32/WinHandles.h"
#include "support/TestPlatform.h"

namespace vantry::dispatchtest {

// One call as a client makes it. `args` in the order a script writes them; the last
// `named.size()` of them are named, with these ids.
struct Call {
    Call(std::string callLabel, DISPID dispid, std::vector<Arg> callArgs, WORD callFlags = DISPATCH_METHOD | DISPATCH_PROPERTYGET,
         std::vector<DISPID> namedIds = {})
        : label(std::move(callLabel)), id(dispid), args(std::move(callArgs)), flags(callFlags), named(std::move(namedIds)) {}
    std::string label;
    DISPID id;
    std::vector<Arg> args;
    WORD flags;
    std::vector<DISPID> named;
    bool withResult = true;
    bool withException = true;
    bool withArgErr = true;
};

enum class Path { Invoke, TypeLibrary };

constexpr UINT kArgErrUntouched = 0xDEAD;  // what argErr holds before a call

// The argument as `pass` hands `storage` to Invoke; the storage keeps ownership.
VARIANTARG passed(Value& storage, Pass pass);

// What a call showed: its HRESULT, result and argErr (0xDEAD when left alone), and the rest
// as text: EXCEPINFO, the arguments afterwards, the error info left on the thread, default
// value reads, and (for a pair) the host's calls and the object's state.
struct Account {
    HRESULT hr = S_OK;
    std::string result;
    UINT argErr = 0;
    std::string rest;
    std::string text() const;
};

// Runs `call` on `object` through `path`.
template <typename Object>
Account account(Object& object, Path path, const Call& call);

class DispatchPair {
public:
    // Both objects with a page 0 holding an ASCII, a real and a sum tag (handles 1 to 3),
    // not read yet.
    DispatchPair();

    // The same call on both; the accounts, each followed by its host's calls and the object's
    // state, for the direct object and for the type library's.
    std::pair<Account, Account> run(const Call& call);

    testing::TestPlatform directEnv, libraryEnv;
    win32::ComPtr<com::DBInterfaceObject> direct, library;
};

std::string hostCalls(testing::ScriptedHost& host);  // since the last clearCalls()
std::string state(com::DBInterfaceObject& object);  // ConnectString and page 0's tag count

}  // namespace vantry::dispatchtest
