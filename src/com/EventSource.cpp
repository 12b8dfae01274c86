/*
 * Records in the machine's registry which module holds the event source's message texts, and takes
 * that record away again. Registering creates the key and writes two values, throwing on the first
 * call that fails; unregistering first reads the module path back, so a key that names another
 * module stays.
 */
#include "com/EventSource.h"

#include <windows.h>

#include "automation/AutomationError.h"
#include "platform/win32/WinHandles.h"

namespace vantry::com {
namespace {

using win32::UniqueHKey;

void check(LONG rc) {
    if (rc != ERROR_SUCCESS)
        throw AutomationError(HRESULT_FROM_WIN32(rc),
                              ascii("Cannot register the event source Vantry"));
}

// The module the source now names, or empty.
std::wstring registeredModule() {
    wchar_t path[MAX_PATH * 2] = {};
    DWORD size = sizeof path - sizeof path[0];  // room for a closing NUL it may not write
    if (::RegGetValueW(HKEY_LOCAL_MACHINE, kEventSourceKey, L"EventMessageFile",
                       RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr, path,
                       &size) != ERROR_SUCCESS)
        return std::wstring();
    return path;
}

}  // namespace

void registerEventSource(const std::wstring& module) {
    UniqueHKey key;
    check(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kEventSourceKey, 0, nullptr, 0, KEY_SET_VALUE,
                            nullptr, key.put(), nullptr));
    // The size is in bytes and counts the closing NUL: a path of 10 characters is stored as 22
    // bytes.
    check(::RegSetValueExW(key.get(), L"EventMessageFile", 0, REG_EXPAND_SZ,
                           reinterpret_cast<const BYTE*>(module.c_str()),
                           static_cast<DWORD>(module.size() + 1) * DWORD{sizeof(wchar_t)}));
    const DWORD types = EVENTLOG_ERROR_TYPE | EVENTLOG_WARNING_TYPE | EVENTLOG_INFORMATION_TYPE;
    check(::RegSetValueExW(key.get(), L"TypesSupported", 0, REG_DWORD,
                           reinterpret_cast<const BYTE*>(&types), sizeof types));
}

void unregisterEventSource(const std::wstring& module, bool otherRegistered) {
    // An unreadable or overlong value comes back empty and so matches no real path, which leaves
    // the key alone. Case is ignored in the comparison.
    if (otherRegistered || ::lstrcmpiW(registeredModule().c_str(), module.c_str()) != 0) return;
    ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, kEventSourceKey);
}

}  // namespace vantry::com
