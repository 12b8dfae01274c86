#include "com/ErrorInfo.h"

#include <oleauto.h>

#include <new>

#include "automation/AutomationError.h"
#include "platform/FaultEvents.h"
#include "platform/HostCallTraceFile.h"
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

// A property's accessor is named by its property, as a page writes it.
std::u16string memberName(const char* member) {
    std::string name = member ? member : "";
    if (name.rfind("get_", 0) == 0 || name.rfind("put_", 0) == 0) name.erase(0, 4);
    return std::u16string(name.begin(), name.end());
}

void reportFault(HRESULT code, const BStr& text, const char* member) noexcept {
    try {
        processHostCallTrace()->automationError(member, code, text);
    } catch (...) {
        // The trace could not be had: the page still gets its error.
    }
    std::optional<FaultKind> kind = faultKindOf(code);
    if (!kind) return;
    try {
        processFaultReporter().report(FaultEvent{*kind, memberName(member), text});
    } catch (...) {
        // No memory for the event's texts: the page still gets its error.
    }
}

// The exception being handled as a code and an error info; `outOfMemory` and `unforeseen`
// are the codes for a failed allocation and for anything that is no AutomationError.
HRESULT reportCurrentException(const wchar_t* source, REFIID iid, HRESULT outOfMemory,
                               HRESULT unforeseen, const char* member) noexcept {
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
        reportFault(error.code(), error.description(), member);
        return code;
    } catch (const std::bad_alloc&) {
        code = outOfMemory;
        description = &outOfMemoryText;
        reportFault(hresult::OutOfMemory, outOfMemoryText, member);
    } catch (...) {
        description = &unforeseenText;
        reportFault(unforeseen, unforeseenText, member);
    }
    postErrorInfo(*description, source, iid);
    return code;
}

}  // namespace

HRESULT failMember(const wchar_t* source, REFIID iid, const char* member) noexcept {
    return reportCurrentException(source, iid, hresult::OutOfMemory, hresult::Unexpected, member);
}

HRESULT failWithErrorInfo(const wchar_t* source, REFIID iid, const char* member) noexcept {
    return reportCurrentException(source, iid, E_OUTOFMEMORY, E_UNEXPECTED, member);
}

void reportRegistrationFault(const char* member) noexcept {
    try {
        BStr text = ascii("Internal error");
        try {
            throw;
        } catch (const AutomationError& error) {
            text = error.description();
        } catch (const std::bad_alloc&) {
            text = ascii("Out of memory");
        } catch (...) {
        }
        processFaultReporter().report(
            FaultEvent{FaultKind::RegistrationFailed, memberName(member), text});
    } catch (...) {
        // No memory for the event's texts.
    }
}

HRESULT lastErrorAsHResult() {
    DWORD error = ::GetLastError();
    return error == ERROR_SUCCESS ? E_FAIL : HRESULT_FROM_WIN32(error);
}

void requireOut(const void* out) {
    if (!out) throw AutomationError(E_POINTER, ascii("Invalid pointer"));
}

}  // namespace vantry::com
