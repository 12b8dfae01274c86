// Which hostlink.dll the 64-bit Vantry.dll's host bridge loads, in installations laid out as
// the package lays them out: the one beside the bridge (x64\) first, then the one beside the
// 32-bit Vantry.dll, then the standard search order (here the current folder), and error 53
// naming those places when there is none. Where the bridge is to look only later lies a host
// library that refuses every page, so a page that opens shows which one was loaded. The DLL
// is loaded by path and its objects made through its class factory; each case runs in a
// process of its own, with a bridge of its own.
#include <windows.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <string>

#include "ComClientKit.h"
#include "Vantry_h.h"
#include "platform/win32/WinHandles.h"

namespace vantry::comkit {
namespace {

using win32::ComPtr;

// The layout's folder `folder` as Windows names it; `folder` may be named outside ASCII.
std::wstring layout(const std::wstring& folder) {
    return windowsPath(HOST_SEARCH_LAYOUT) + L"\\" + folder;
}

std::wstring lower(std::wstring text) {
    ::CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

struct Page {
    HRESULT hr;
    short index;
    std::wstring error;
};

// The 64-bit Vantry.dll of installation `folder`, loaded by its wide path.
class Installation {
public:
    explicit Installation(const std::wstring& folder)
        : module_(::LoadLibraryW((layout(folder) + L"\\x64\\Vantry.dll").c_str())) {
        if (module_)
            getClassObject_ = reinterpret_cast<decltype(getClassObject_)>(
                reinterpret_cast<void*>(::GetProcAddress(module_.get(), "DllGetClassObject")));
    }

    // A new DBInterface, connected to the simulated plant: NewPage's outcome.
    Page newPage() {
        Page page{E_FAIL, -1, L""};
        EXPECT_NE(nullptr, getClassObject_) << "the 64-bit Vantry.dll did not load";
        if (!getClassObject_) return page;
        ComPtr<IClassFactory> factory;
        EXPECT_EQ(S_OK, getClassObject_(CLSID_DBInterface, IID_IClassFactory, factory.put_void()));
        ComPtr<_DBInterface> db;
        EXPECT_EQ(S_OK, factory->CreateInstance(nullptr, IID__DBInterface, db.put_void()));
        if (!db) return page;
        win32::UniqueBstr connect = bstr(L"plant=demo");
        short status = -1;
        EXPECT_EQ(S_OK, db->DBConnect(connect.get(), &status));
        page.hr = db->NewPage(&page.index);
        ComPtr<IErrorInfo> info;
        if (FAILED(page.hr) && ::GetErrorInfo(0, info.put()) == S_OK && info) {
            win32::UniqueBstr description;
            info->GetDescription(description.put());
            page.error = text(description.get());
        }
        return page;
    }

private:
    win32::UniqueLibrary module_;
    HRESULT(STDAPICALLTYPE* getClassObject_)(REFCLSID, REFIID, void**) = nullptr;
};

// From `current` (which the bridge inherits), installation `folder`'s first page opens.
void expectPageOpens(const std::wstring& folder, const wchar_t* current) {
    ASSERT_TRUE(::SetCurrentDirectoryW(layout(current).c_str()));
    Installation installation(folder);
    const Page page = installation.newPage();
    EXPECT_EQ(S_OK, page.hr) << std::string(page.error.begin(), page.error.end());
    EXPECT_EQ(0, page.index);
}

// Beside the bridge the simulator, beside the 32-bit DLL the refusing library; the folder's
// name is outside the system code page.
TEST(BridgeHostSearch, BesideTheBridgeComesFirst) {
    expectPageOpens(L"first-\u03a9\u03bc\u03ad\u03b3\u03b1", L"broken");
}

// One copy beside the 32-bit Vantry.dll serves the 64-bit DLL too, before the current folder's.
TEST(BridgeHostSearch, ThenBesideThe32BitDll) { expectPageOpens(L"shared", L"broken"); }

TEST(BridgeHostSearch, ThenTheStandardSearchOrder) { expectPageOpens(L"alone", L"current"); }

// The folder of this test program, with its separator.
std::wstring programFolder() {
    wchar_t path[MAX_PATH] = {};
    std::wstring program(path, ::GetModuleFileNameW(nullptr, path, MAX_PATH));
    return program.substr(0, program.find_last_of(L'\\') + 1);
}

// The description names every folder searched, in order, the 32-bit DLL's among them.
TEST(BridgeHostSearch, NowhereIsFileNotFoundEachTime) {
    ASSERT_TRUE(::SetCurrentDirectoryW(layout(L"empty").c_str()));
    Installation installation(L"unused");
    const std::wstring expected =
        L"File not found: hostlink (looked for in " + layout(L"unused") +
        L"\\x64\\ beside VantryBridge.exe, then in " + layout(L"unused") +
        L"\\ beside the 32-bit Vantry.dll, then in the program's folder " + programFolder() +
        L", the system folders, the current folder " + layout(L"empty") + L" and PATH)";
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        const Page page = installation.newPage();
        EXPECT_EQ(static_cast<HRESULT>(0x800A0035), page.hr);
        EXPECT_EQ(lower(expected), lower(page.error));
    }
}

}  // namespace
}  // namespace vantry::comkit
