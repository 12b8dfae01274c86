// The live counters in a named section, VantryStat-<pid>: in the global namespace when the
// process may create objects there (services and administrators), so that a tool in another
// session finds it, else in its session's. Only the process's own user (and the system) may
// write it; administrators may read it.
#include <windows.h>
#include <sddl.h>

#include <new>
#include <string>

#include "platform/Platform.h"
#include "platform/win32/WinHandles.h"

namespace vantry {
namespace {

// "D:P(A;;GA;;;SY)(A;;GA;;;<user>)(A;;GR;;;BA)", or empty when the user cannot be told.
std::wstring sectionAccess() {
    HANDLE opened = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &opened)) return std::wstring();
    win32::UniqueHandle token(opened);
    alignas(TOKEN_USER) unsigned char buffer[256] = {};
    DWORD size = 0;
    if (!::GetTokenInformation(token.get(), TokenUser, buffer, sizeof buffer, &size))
        return std::wstring();
    wchar_t* sid = nullptr;
    if (!::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &sid))
        return std::wstring();
    std::wstring sddl = std::wstring(L"D:P(A;;GA;;;SY)(A;;GA;;;") + sid + L")(A;;GR;;;BA)";
    ::LocalFree(sid);
    return sddl;
}

LiveCounters* mapCounters() {
    const std::wstring sddl = sectionAccess();
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (sddl.empty() || !::ConvertStringSecurityDescriptorToSecurityDescriptorW(
                            sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
        return nullptr;
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    const std::wstring name = L"VantryStat-" + std::to_wstring(::GetCurrentProcessId());
    HANDLE section = nullptr;
    for (const wchar_t* space : {L"Global\\", L"Local\\"}) {
        section = ::CreateFileMappingW(INVALID_HANDLE_VALUE, &attributes, PAGE_READWRITE, 0,
                                       sizeof(LiveCounters), (space + name).c_str());
        // One that exists already is another's (a process of this pid before): not ours.
        if (section && ::GetLastError() == ERROR_ALREADY_EXISTS) {
            ::CloseHandle(section);
            section = nullptr;
        }
        if (section) break;
    }
    ::LocalFree(descriptor);
    if (!section) return nullptr;
    // The section stays mapped and open for the life of the process: its handle is the name.
    void* view = ::MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, sizeof(LiveCounters));
    if (!view) {
        ::CloseHandle(section);
        return nullptr;
    }
    auto* counters = new (view) LiveCounters();
    counters->pid = ::GetCurrentProcessId();
    counters->bits = sizeof(void*) * 8;
    return counters;
}

}  // namespace

std::shared_ptr<LiveCounters> processLiveCounters() {
    // Never unmapped: objects of the process count into it until it ends.
    static LiveCounters* const counters = mapCounters();
    if (!counters) return nullptr;
    return std::shared_ptr<LiveCounters>(counters, [](LiveCounters*) {});
}

}  // namespace vantry
