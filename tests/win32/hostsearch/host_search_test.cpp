// Which hostlink.dll Vantry.dll loads: the one beside it before any other, then the one the
// standard search order finds (here the current folder), and error 53 when there is none.
// Vantry.dll is loaded by path and its objects made through its class factory, so that no
// registration is involved; each case runs in a process of its own.
#include <windows.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <string>

#include "ComClientKit.h"
#include "LoadedModules.h"
#include "Vantry_h.h"
#include "platform/win32/WinHandles.h"

namespace vantry::comkit {
namespace {

using win32::ComPtr;

std::wstring layout(const wchar_t* file) { return windowsPath(HOST_SEARCH_LAYOUT) + L"\\" + file; }

std::wstring lower(std::wstring text) {
    ::CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

// The file of the hostlink.dll loaded into this process, or "" when none is.
std::wstring loadedHostLibrary() {
    HMODULE module = ::GetModuleHandleW(L"hostlink.dll");
    if (!module) return std::wstring();
    wchar_t path[MAX_PATH] = {};
    DWORD length = ::GetModuleFileNameW(module, path, MAX_PATH);
    return lower(std::wstring(path, length));
}

struct Page {
    HRESULT hr;
    short index;
    std::wstring error;
    std::wstring hostLibrary;  // the one loaded while the object lived
};

// A new DBInterface of `dll`, connected to the simulated plant: NewPage's outcome.
Page newPage(VantryDll& dll) {
    ComPtr<IClassFactory> factory;
    EXPECT_EQ(S_OK, dll.getClassObject(CLSID_DBInterface, IID_IClassFactory, factory.put_void()));
    ComPtr<_DBInterface> db;
    EXPECT_EQ(S_OK, factory->CreateInstance(nullptr, IID__DBInterface, db.put_void()));
    if (!db) return Page{E_FAIL, -1, L"", L""};
    win32::UniqueBstr connect = bstr(L"plant=demo");
    short status = -1;
    EXPECT_EQ(S_OK, db->DBConnect(connect.get(), &status));
    Page page{S_OK, -1, L"", L""};
    page.hr = db->NewPage(&page.index);
    ComPtr<IErrorInfo> info;
    if (FAILED(page.hr) && ::GetErrorInfo(0, info.put()) == S_OK && info) {
        win32::UniqueBstr description;
        info->GetDescription(description.put());
        page.error = text(description.get());
    }
    page.hostLibrary = loadedHostLibrary();
    return page;
}

// Run from the folder that has a hostlink.dll too, `dll`'s first page opens over `expected`.
void expectPageOver(const char* dll, const wchar_t* expected) {
    ASSERT_TRUE(::SetCurrentDirectoryW(layout(L"current").c_str())) << "a hostlink.dll here too";
    VantryDll vantry(dll);
    Page page = newPage(vantry);
    EXPECT_EQ(S_OK, page.hr);
    EXPECT_EQ(0, page.index);
    EXPECT_EQ(lower(layout(expected)), page.hostLibrary);
}

TEST(HostSearch, BesideVantryDllComesFirst) {
    expectPageOver(HOST_SEARCH_LAYOUT "/beside/Vantry.dll", L"beside\\hostlink.dll");
}

TEST(HostSearch, ThenTheStandardSearchOrder) {
    expectPageOver(HOST_SEARCH_LAYOUT "/alone/Vantry.dll", L"current\\hostlink.dll");
}

// The folder of this test program, with its separator.
std::wstring programFolder() {
    wchar_t path[MAX_PATH] = {};
    std::wstring program(path, ::GetModuleFileNameW(nullptr, path, MAX_PATH));
    return program.substr(0, program.find_last_of(L'\\') + 1);
}

// The description names every folder searched, in order, so an administrator sees where the
// library was expected.
TEST(HostSearch, NowhereIsFileNotFoundEachTime) {
    ASSERT_TRUE(::SetCurrentDirectoryW(layout(L"empty").c_str()));
    VantryDll dll(HOST_SEARCH_LAYOUT "/alone/Vantry.dll");
    const std::wstring expected = L"File not found: hostlink (looked for in " + layout(L"alone") +
                                  L"\\ beside Vantry.dll, then in the program's folder " + programFolder() +
                                  L", the system folders, the current folder " + layout(L"empty") + L" and PATH)";
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        Page page = newPage(dll);
        EXPECT_EQ(static_cast<HRESULT>(0x800A0035), page.hr);
        EXPECT_EQ(lower(expected), lower(page.error));
        EXPECT_EQ(L"", page.hostLibrary);
    }
}

}  // namespace
}  // namespace vantry::comkit
