/*
 * Wraps the dispatch helpers of comkit for the client tests, gathering what a call or the thread's
 * error object reports into plain structs that a test can compare field by field.
 */
#include "ComClient.h"

#include <gtest/gtest.h>

#include <utility>

namespace vantry::comtest {

VantryDll& vantryDll() {
    static VantryDll dll(VANTRY_DLL_PATH);
    return dll;
}

DispatchResult invoke(IDispatch* object, DISPID id, std::vector<VARIANT> args) {
    DispatchResult r;
    // IDispatch::Invoke expects its arguments last first, so {a, b, c} is passed as {c, b, a}.
    // Only the VARIANTs are copied; a by-reference one still points at the caller's variable.
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    comkit::DispatchException exception;
    r.hr = comkit::invokeReversed(object, id, reversed, r.value.get(), &exception, &r.argErr);
    r.scode = exception.scode;
    r.description = std::move(exception.description);
    r.source = std::move(exception.source);
    return r;
}

DISPID dispidOf(IDispatch* object, const wchar_t* name) {
    DISPID id = DISPID_UNKNOWN;
    EXPECT_EQ(S_OK, comkit::dispidOf(object, name, &id));
    return id;
}

ErrorInfo takeErrorInfo() {
    ErrorInfo info;
    ComPtr<IErrorInfo> error;
    // GetErrorInfo answers S_FALSE when no error is set, which leaves present false.
    if (::GetErrorInfo(0, error.put()) != S_OK || !error) return info;
    info.present = true;
    UniqueBstr description, source;
    error->GetDescription(description.put());
    error->GetSource(source.put());
    error->GetGUID(&info.guid);
    info.description = text(description.get());
    info.source = text(source.get());
    return info;
}

}  // namespace vantry::comtest
