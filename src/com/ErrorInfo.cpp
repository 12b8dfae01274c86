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

}  // namespace

HRESULT failWithErrorInfo(const wchar_t* source, REFIID iid) noexcept {
    HRESULT code = E_UNEXPECTED;
    const BStr* description = nullptr;
    static const BStr outOfMemory = u"Out of memory";
    static const BStr unexpected = u"Unexpected error";
    try {
        throw;
    } catch (const AutomationError& error) {
        code = error.code() < 0 ? error.code() : E_FAIL;  // a fault is never reported as success
        postErrorInfo(error.description(), source, iid);
        return code;
    } catch (const std::bad_alloc&) {
        code = E_OUTOFMEMORY;
        description = &outOfMemory;
    } catch (...) {
        description = &unexpected;
    }
    postErrorInfo(*description, source, iid);
    return code;
}

HRESULT lastErrorAsHResult() {
    DWORD error = ::GetLastError();
    return error == ERROR_SUCCESS ? E_FAIL : HRESULT_FROM_WIN32(error);
}

void requireOut(const void* out) {
    if (!out) throw AutomationError(E_POINTER, ascii("Invalid pointer"));
}

}  // namespace vantry::com
