// Fault events in the Application log, source Vantry. The event source's message table is in
// Vantry.dll (VantryEvents.mc); its registration points the log there.
#include <windows.h>

#include <string>

#include "VantryEvents.h"
#include "platform/SystemServices.h"
#include "platform/win32/BridgedHostLink.h"
#include "platform/win32/ModulePath.h"

namespace vantry {
namespace {

constexpr DWORD kEventIds[kFaultKinds] = {
    VANTRY_EVENT_HOST_LIBRARY_MISSING, VANTRY_EVENT_ENTRY_POINT_MISSING,
    VANTRY_EVENT_BUFFER_OVERRUN,       VANTRY_EVENT_BRIDGE_LOST,
    VANTRY_EVENT_OUT_OF_MEMORY,        VANTRY_EVENT_TYPE_LIBRARY,
    VANTRY_EVENT_REGISTRATION_FAILED,
};

std::wstring wide(const std::u16string& text) { return std::wstring(text.begin(), text.end()); }

std::wstring programName() {
    const std::wstring path = win32::modulePath(nullptr);
    return path.substr(path.find_last_of(L"\\/") + 1);
}

// The host library the process's calls reach: the one loaded here, or the host bridge's.
std::wstring hostLibraryPlace() {
    if (sizeof(void*) == 8) return L"loaded by the host bridge " + hostBridgePath();
    HMODULE library = ::GetModuleHandleW(L"hostlink.dll");
    return library ? win32::modulePath(library) : std::wstring(L"not loaded");
}

class EventLogFaults : public FaultLog {
public:
    void write(const FaultEvent& event, uint32_t heldBack) noexcept override {
        try {
            HANDLE source = ::RegisterEventSourceW(nullptr, L"Vantry");
            if (!source) return;
            const std::wstring program = programName();
            const std::wstring pid = std::to_wstring(::GetCurrentProcessId());
            const std::wstring member = wide(event.member);
            const std::wstring library = hostLibraryPlace();
            const std::wstring text = wide(event.text);
            const std::wstring held = std::to_wstring(heldBack);
            const wchar_t* strings[] = {program.c_str(), pid.c_str(),  member.c_str(),
                                        library.c_str(), text.c_str(), held.c_str()};
            ::ReportEventW(
                source, EVENTLOG_ERROR_TYPE, 0, kEventIds[static_cast<size_t>(event.kind)], nullptr,
                static_cast<WORD>(sizeof strings / sizeof strings[0]), 0, strings, nullptr);
            ::DeregisterEventSource(source);
        } catch (...) {
            // No memory for the strings: the page still gets its error.
        }
    }
};

}  // namespace

std::shared_ptr<FaultLog> systemFaultLog() { return std::make_shared<EventLogFaults>(); }

}  // namespace vantry
