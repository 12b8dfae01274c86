#include "com/ErrorInfo.h"

#include <oleauto.h>

#include <new>

#include "automation/AutomationError.h"
#include "platform/win32/VariantConversion.h"
#include "platform/win32/WinHandles.h"

namespace vantry::com {
namespace {

using win32::ComPtr;
using win32::UniqueBstr;

// Never throws: a fault while reporting a fault leaves only the HRESULT.
void postErrorInfo(const BStr& description, const wchar_t* source, REFIID iid) noexcept {
    ComPtr<ICreateErrorInfo> create;
    if (FAILED(::CreateErrorInfo(create.put()))) return;
    // IErrorInfo keeps the text up to its first NUL, if the description holds one.
    UniqueBstr text(win32::toBSTR(description));
    create->SetGUID(iid);
    create->SetSource(const_cast<LPOLESTR>(source));
    create->SetDescription(text ? text.get() : const_cast<LPOLESTR>(L""));
    ComPtr<IErrorInfo> info = create.try_query<IErrorInfo>(IID_IErrorInfo);
    ::SetErrorInfo(0, info.get());
}

// The exception being handled as a code and an error info; `outOfMemory` and `unforeseen`
// are the codes for a failed allocation and for anything that is no AutomationError.
HRESULT reportCurrentException(const wchar_t* source, REFIID iid, HRESULT outOfMemory,
                               HRESULT unforeseen) noexcept {
    HRESULT code = unforeseen;
    const BStr* description = nullptr;
    static const BStr outOfMemoryText = u"Out of memory";
    static const BStr unforeseenText = u"Internal error";
    try {
        throw;
    } catch (const AutomationError& error) {
        code =
            error.code() < 0 ? error.code() : unforeseen;  // a fault is never reported as success
        postErrorInfo(error.description(), source, iid);
        return code;
    } catch (const std::bad_alloc&) {
        code = outOfMemory;
        description = &outOfMemoryText;
    } catch (...) {
        description = &unforeseenText;
    }
    postErrorInfo(*description, source, iid);
    return code;
}

}  // namespace

HRESULT failMember(const wchar_t* source, REFIID iid) noexcept {
    return reportCurrentException(source, iid, hresult::OutOfMemory, hresult::Unexpected);
}

HRESULT failWithErrorInfo(const wchar_t* source, REFIID iid) noexcept {
    return reportCurrentException(source, iid, E_OUTOFMEMORY, E_UNEXPECTED);
}

HRESULT lastErrorAsHResult() {
    DWORD error = ::GetLastError();
    return error == ERROR_SUCCESS ? E_FAIL : HRESULT_FROM_WIN32(error);
}

void requireOut(const void* out) {
    if (!out) throw AutomationError(E_POINTER, ascii("Invalid pointer"));
}

}  // namespace vantry::com
