// The trace of host calls follows HKLM\Software\Vantry in a running process: a line per host
// call (checked against the scripted host's record of them), one per automation error, no
// secret of the connect string or the user, nothing while it is off, and one roll-over.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "ComClientKit.h"
#include "automation/AutomationError.h"
#include "com/DBInterfaceObject.h"
#include "platform/HostCallTraceFile.h"
#include "platform/win32/WinHandles.h"
#include "support/TestPlatform.h"

namespace vantry {
namespace {

using testing::TestPlatform;
using win32::ComPtr;

constexpr const wchar_t* kKey = L"Software\\Vantry";

void setValue(const wchar_t* name, const std::wstring* text, DWORD number = 0) {
    win32::UniqueHKey key;
    ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0,
                                               KEY_SET_VALUE, nullptr, key.put(), nullptr));
    if (text)
        ::RegSetValueExW(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text->c_str()),
                         static_cast<DWORD>((text->size() + 1) * sizeof(wchar_t)));
    else if (number)
        ::RegSetValueExW(key.get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                         sizeof number);
    else
        ::RegDeleteValueW(key.get(), name);
}

// The trace's switch follows the key from its watcher thread; this waits for it (a generous
// bound: only a trace that never follows fails).
bool waitUntil(bool on) {
    for (int i = 0; i < 600; ++i) {
        if (processHostCallTrace()->on() == on) return true;
        ::Sleep(50);
    }
    return false;
}

std::wstring freshFolder() {
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    std::wstring folder = std::wstring(temp) + L"vantry-trace-" +
                          std::to_wstring(::GetCurrentProcessId()) + L"-" +
                          std::to_wstring(::GetTickCount());
    ::CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

std::wstring traceFile(const std::wstring& folder) {
    wchar_t program[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, program, MAX_PATH);
    std::wstring name = program;
    name = name.substr(name.find_last_of(L"\\/") + 1);
    return folder + L"\\Vantry-" + name + L"-" + std::to_wstring(::GetCurrentProcessId()) + L".log";
}

std::string fileText(const std::wstring& path) {
    HANDLE opened = ::CreateFileW(path.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
    std::string text;
    if (opened == INVALID_HANDLE_VALUE) return text;
    win32::UniqueHandle file(opened);
    char chunk[65536];
    DWORD read = 0;
    while (::ReadFile(file.get(), chunk, sizeof chunk, &read, nullptr) && read > 0)
        text.append(chunk, read);
    return text;
}

bool exists(const std::wstring& path) {
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The entry point of each host-call line, in order.
std::vector<std::string> tracedEntries(const std::string& text) {
    std::vector<std::string> entries;
    for (size_t at = text.find(" object "); at != std::string::npos;
         at = text.find(" object ", at + 1)) {
        const size_t name = text.find(' ', at + 8) + 1;
        entries.push_back(text.substr(name, text.find(' ', name) - name));
    }
    return entries;
}

class Trace : public ::testing::Test {
protected:
    void SetUp() override {
        setValue(L"TraceFolder", nullptr);
        setValue(L"TraceMaxMB", nullptr);
        ASSERT_TRUE(waitUntil(false));
    }
    void TearDown() override {
        setValue(L"TraceFolder", nullptr);
        setValue(L"TraceMaxMB", nullptr);
        waitUntil(false);  // the file closed, so that it can go
        const std::wstring file = traceFile(folder);
        ::DeleteFileW(file.c_str());
        ::DeleteFileW((file + L".1").c_str());
        ::RemoveDirectoryW(folder.c_str());
    }

    short call(const wchar_t* member, const std::vector<VARIANT>& args) {
        VARIANT result;
        ::VariantInit(&result);
        last = comkit::invokeByName(object.get(), member, args, &result);
        short answer = result.vt == VT_I2 ? result.iVal : 0;
        ::VariantClear(&result);
        return answer;
    }
    // A page's road: connect (with secrets in the connect string and the user), a tag
    // registered and read, the page given back.
    void road() {
        auto cs = comkit::bstr(L"plant=demo;password=hunter2");
        auto domain = comkit::bstr(L"PLANT");
        auto user = comkit::bstr(L"op-s3cret");
        auto tag = comkit::bstr(L"LOOP1.PV");
        call(L"DBConnect", {comkit::stringArg(cs.get())});
        call(L"BeUser", {comkit::stringArg(domain.get()), comkit::stringArg(user.get())});
        const short page = call(L"NewPage", {});
        const short handle = call(L"AddTagName", {comkit::stringArg(tag.get()), comkit::shortArg(0),
                                                  comkit::shortArg(1), comkit::shortArg(page)});
        call(L"GetTag", {comkit::shortArg(handle), comkit::shortArg(page)});
        call(L"PageDone", {comkit::shortArg(page)});
    }

    const std::wstring folder = freshFolder();
    TestPlatform env;
    ComPtr<com::DBInterfaceObject> object = [this] {
        Platform platform = env.platform();
        platform.trace = processHostCallTrace();
        return ComPtr<com::DBInterfaceObject>::attach(new com::DBInterfaceObject(platform));
    }();
    HRESULT last = S_OK;
};

TEST_F(Trace, FollowsTheKeyWithALinePerHostCallAndNoSecret) {
    const std::wstring file = traceFile(folder);
    road();
    EXPECT_FALSE(exists(file)) << "no trace while TraceFolder is unset";

    setValue(L"TraceFolder", &folder);
    ASSERT_TRUE(waitUntil(true));
    env.host->clearCalls();
    road();
    const std::string text = fileText(file);
    ASSERT_FALSE(env.host->calls.empty());
    EXPECT_EQ(env.host->entries(), tracedEntries(text)) << text;
    EXPECT_EQ(std::string::npos, text.find("hunter2"));
    EXPECT_EQ(std::string::npos, text.find("s3cret"));
    EXPECT_NE(std::string::npos, text.find(" node 1 (")) << text;  // the page's node

    // An automation error the member raised has its line.
    env.host->beforeCall = [](std::string_view entry) {
        if (entry == "hchcrea")
            throw AutomationError(hresult::FileNotFound, ascii("File not found: hostlink"));
    };
    road();  // GetTag creates the tag's handle, and the host library is gone
    const std::string after = fileText(file);
    EXPECT_NE(std::string::npos, after.find("hchcrea node 1 (")) << after;
    EXPECT_NE(std::string::npos, after.find("raised File not found: hostlink")) << after;
    EXPECT_NE(std::string::npos, after.find("error 53 in GetTag: File not found")) << after;
    env.host->beforeCall = nullptr;

    setValue(L"TraceFolder", nullptr);
    ASSERT_TRUE(waitUntil(false));
    const size_t size = fileText(file).size();
    road();
    EXPECT_EQ(size, fileText(file).size()) << "lines written after the trace was switched off";
}

TEST_F(Trace, AFullFileRollsOverOnce) {
    const std::wstring file = traceFile(folder);
    setValue(L"TraceMaxMB", nullptr, 1);
    setValue(L"TraceFolder", &folder);
    ASSERT_TRUE(waitUntil(true));
    env.host->keepCalls = false;
    // Until the file has rolled over twice: the second roll-over replaces the first's file.
    auto rollOver = [&] {
        const std::string before = fileText(file + L".1").substr(0, 64);
        while (fileText(file + L".1").substr(0, 64) == before) {
            for (int i = 0; i < 2000; ++i) road();
            ASSERT_LT(env.host->totalCalls, 2000000u) << "the trace does not roll over";
        }
    };
    rollOver();
    rollOver();
    EXPECT_LE(fileText(file).size(), 1u << 20);
    EXPECT_LE(fileText(file + L".1").size(), 1u << 20);
    EXPECT_FALSE(exists(file + L".2"));
}

}  // namespace
}  // namespace vantry
