// The trace of host calls on Windows: a thread of its own watches HKLM\Software\Vantry (this
// process's registry view) and opens or closes <TraceFolder>\Vantry-<program>-<pid>.log as the
// values change, so no call reads the registry. Lines are written as they come, under a lock:
// the trace is a diagnostic mode, and a line reaches the file even if the process then dies.
#include <windows.h>

#include <cstdio>
#include <mutex>
#include <string>

#include "automation/TextConversion.h"
#include "platform/HostCallTraceFile.h"
#include "platform/Platform.h"
#include "platform/win32/ModulePath.h"
#include "platform/win32/WinHandles.h"

namespace vantry {
namespace {

using win32::UniqueHandle;

constexpr const wchar_t* kKey = L"Software\\Vantry";
constexpr DWORD kDefaultMaxMB = 64;
constexpr DWORD kRecheckMs = 2000;  // also finds the key created after the process started

std::wstring programName() {
    const std::wstring path = win32::modulePath(nullptr);
    return path.substr(path.find_last_of(L"\\/") + 1);
}

std::string utf8(const std::wstring& text) {
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size > 0 ? size : 0), '\0');
    if (size > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(),
                              size, nullptr, nullptr);
    return out;
}

// "2027-01-04 04:50:01.123456 tid 1234 ": the start of every line, in UTC.
std::string linePrefix() {
    FILETIME now{};
    ::GetSystemTimePreciseAsFileTime(&now);
    SYSTEMTIME t{};
    ::FileTimeToSystemTime(&now, &t);
    const unsigned micro = static_cast<unsigned>(
        ((static_cast<ULONGLONG>(now.dwHighDateTime) << 32 | now.dwLowDateTime) / 10) % 1000000);
    char text[80];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%06u tid %lu ", t.wYear,
                  t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, micro,
                  static_cast<unsigned long>(::GetCurrentThreadId()));
    return text;
}

// Opens `path` for a fresh trace without following a link placed under that name: a reparse
// point is opened as itself and refused, as is a file with more than one name.
UniqueHandle openTraceFile(const std::wstring& path) {
    HANDLE opened =
        ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (opened == INVALID_HANDLE_VALUE) return UniqueHandle();
    UniqueHandle file(opened);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file.get(), &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) ||
        info.nNumberOfLinks != 1 || !::SetEndOfFile(file.get()))
        return UniqueHandle();
    return file;
}

bool isFolder(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

class TraceFile : public HostCallTrace {
public:
    TraceFile() {
        LARGE_INTEGER frequency{};
        ::QueryPerformanceFrequency(&frequency);
        ticksPerMicrosecond_ = static_cast<double>(frequency.QuadPart) / 1e6;
    }

    int64_t nowMicroseconds() const override {
        LARGE_INTEGER ticks{};
        ::QueryPerformanceCounter(&ticks);
        return static_cast<int64_t>(static_cast<double>(ticks.QuadPart) / ticksPerMicrosecond_);
    }

    void hostCall(const HostCallLine& line) noexcept override {
        try {
            char object[24];
            std::snprintf(object, sizeof object, "%p", line.object);
            std::string text = linePrefix() + "object " + object + " " + line.entry + " node " +
                               std::to_string(line.node) + " (" + line.arguments + ")";
            text += line.raised ? std::string(" raised ") + line.raised
                                : " status " + std::to_string(line.status);
            text += " us " + std::to_string(line.microseconds) + "\r\n";
            write(text);
        } catch (...) {
            // No memory for the line: the call goes on without it.
        }
    }

    void automationError(const char* member, int32_t code,
                         const std::u16string& text) noexcept override {
        if (!on()) return;
        try {
            const std::wstring wide(text.begin(), text.end());
            write(linePrefix() + "error " + std::to_string(code & 0xFFFF) + " in " +
                  (member ? member : "?") + ": " + utf8(wide) + "\r\n");
        } catch (...) {
        }
    }

    // The values as the watcher read them: an existing folder switches the trace on.
    void apply(const std::wstring& folder, DWORD maxMB) {
        std::lock_guard<std::mutex> hold(lock_);
        maxBytes_ = static_cast<uint64_t>(maxMB ? maxMB : kDefaultMaxMB) << 20;
        const bool wanted = !folder.empty() && isFolder(folder);
        if (wanted && file_ && folder == folder_) return;
        file_ = UniqueHandle();  // closed before the switch says off, so the file can go then
        setOn(false);
        showOn();
        if (!wanted) return;
        folder_ = folder;
        std::wstring base = folder;
        if (base.back() != L'\\' && base.back() != L'/') base += L'\\';
        path_ = base + L"Vantry-" + programName() + L"-" +
                std::to_wstring(::GetCurrentProcessId()) + L".log";
        file_ = openTraceFile(path_);
        written_ = 0;
        setOn(static_cast<bool>(file_));
        showOn();
    }

private:
    // What VantryStat shows of the trace.
    void showOn() const {
        if (const auto counters = processLiveCounters()) counters->traceOn = on() ? 1 : 0;
    }

    void write(const std::string& text) {
        std::lock_guard<std::mutex> hold(lock_);
        if (!file_) return;
        if (written_ + text.size() > maxBytes_) rollOver();
        DWORD done = 0;
        if (file_ &&
            ::WriteFile(file_.get(), text.data(), static_cast<DWORD>(text.size()), &done, nullptr))
            written_ += done;
    }

    // The full file becomes <name>.1 (replacing the one before) and a fresh one starts.
    void rollOver() {
        file_ = UniqueHandle();
        ::MoveFileExW(path_.c_str(), (path_ + L".1").c_str(), MOVEFILE_REPLACE_EXISTING);
        file_ = openTraceFile(path_);
        written_ = 0;
        if (!file_) setOn(false);
    }

    double ticksPerMicrosecond_ = 1;
    std::mutex lock_;
    UniqueHandle file_;
    std::wstring folder_, path_;
    uint64_t written_ = 0;
    uint64_t maxBytes_ = static_cast<uint64_t>(kDefaultMaxMB) << 20;
};

std::wstring readFolder(HKEY key) {
    wchar_t folder[MAX_PATH * 2] = {};
    DWORD size = sizeof folder - sizeof folder[0];
    if (::RegGetValueW(key, nullptr, L"TraceFolder", RRF_RT_REG_SZ, nullptr, folder, &size) !=
        ERROR_SUCCESS)
        return std::wstring();
    return folder;
}

DWORD readMaxMB(HKEY key) {
    DWORD value = 0, size = sizeof value;
    if (::RegGetValueW(key, nullptr, L"TraceMaxMB", RRF_RT_REG_DWORD, nullptr, &value, &size) !=
        ERROR_SUCCESS)
        return kDefaultMaxMB;
    return value;
}

// The key, opened for reading and for change notices; an empty one while it does not exist.
win32::UniqueHKey openWatchedKey() {
    win32::UniqueHKey key;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_QUERY_VALUE | KEY_NOTIFY, key.put()) !=
        ERROR_SUCCESS)
        return win32::UniqueHKey();
    return key;
}

// Asks for `changed` to be set at the key's next change; false when the key is gone.
bool noticeNextChange(HKEY key, HANDLE changed) {
    ::ResetEvent(changed);
    return ::RegNotifyChangeKeyValue(key, FALSE, REG_NOTIFY_CHANGE_LAST_SET, changed, TRUE) ==
           ERROR_SUCCESS;
}

// The watcher: reads the values, then sleeps until they change (or a while passes, which also
// finds a key made later). Runs for the life of the process, which keeps this module loaded.
DWORD WINAPI watchKey(void* parameter) {
    TraceFile& trace = *static_cast<TraceFile*>(parameter);
    UniqueHandle changed(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
    win32::UniqueHKey key;
    for (;;) {
        if (!key) key = openWatchedKey();
        trace.apply(key ? readFolder(key.get()) : std::wstring(),
                    key ? readMaxMB(key.get()) : kDefaultMaxMB);
        // A key deleted meanwhile is opened afresh next time.
        if (key && changed && !noticeNextChange(key.get(), changed.get()))
            key = win32::UniqueHKey();
        if (changed)
            ::WaitForSingleObject(changed.get(), kRecheckMs);
        else
            ::Sleep(kRecheckMs);
    }
}

}  // namespace

std::shared_ptr<HostCallTrace> processHostCallTrace() {
    // Never destroyed: its watcher runs until the process ends.
    static const std::shared_ptr<HostCallTrace>* trace = [] {
        auto* made = new std::shared_ptr<TraceFile>(std::make_shared<TraceFile>());
        // Read once now, so that the first object's calls are traced when the trace is on.
        win32::UniqueHKey key;
        if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_QUERY_VALUE, key.put()) ==
            ERROR_SUCCESS)
            (*made)->apply(readFolder(key.get()), readMaxMB(key.get()));
        HANDLE thread = ::CreateThread(nullptr, 0, &watchKey, made->get(), 0, nullptr);
        if (thread) ::CloseHandle(thread);
        return new std::shared_ptr<HostCallTrace>(*made);
    }();
    return *trace;
}

}  // namespace vantry
