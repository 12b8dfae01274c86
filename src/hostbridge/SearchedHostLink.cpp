#include "hostbridge/SearchedHostLink.h"

#include <windows.h>

#include <utility>

#include "automation/AutomationError.h"
#include "platform/DynamicLibrary.h"
#include "platform/LoadedHostLink.h"
#include "platform/win32/ModulePath.h"

namespace vantry::hostbridge {
namespace {

using win32::folderOf;
using win32::modulePath;

std::wstring currentFolder() {
    const DWORD size = GetCurrentDirectoryW(0, nullptr);
    if (size == 0) return std::wstring();
    std::wstring folder(size, L'\0');
    const DWORD length = GetCurrentDirectoryW(size, folder.data());
    folder.resize(length < size ? length : 0);
    return folder;
}

BStr fromWide(const std::wstring& text) { return BStr(text.begin(), text.end()); }

// The path as LoadedHostLink takes it: UTF-8, loaded by its wide form whatever the code page.
std::string utf8Path(const std::wstring& path) {
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, path.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return std::string();
    std::string utf8(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, path.c_str(), -1, utf8.data(), size, nullptr, nullptr);
    utf8.resize(static_cast<size_t>(size - 1));
    return utf8;
}

bool exists(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The folder of the 32-bit Vantry.dll in an installation: the bridge lies in its x64 folder,
// so the folder above holds it. Empty when no Vantry.dll is there.
std::wstring vantryDllFolder(const std::wstring& ownFolder) {
    if (ownFolder.size() < 2) return std::wstring();
    const std::wstring above = folderOf(ownFolder.substr(0, ownFolder.size() - 1));
    return !above.empty() && exists(above + L"Vantry.dll") ? above : std::wstring();
}

}  // namespace

SearchedHostLink::SearchedHostLink(std::wstring workerFolder)
    : ForwardingHostLink(nullptr), workerFolder_(std::move(workerFolder)) {}

// One copy of the plant's library beside the 32-bit Vantry.dll serves the bridge too, after
// a copy beside the bridge itself.
HostLink& SearchedHostLink::route(const char*, int32_t) {
    if (library_) return *library_;
    const std::string name = hostLibraryName();
    const std::wstring wideName(name.begin(), name.end());
    const std::wstring own = modulePath(nullptr);
    const std::wstring ownFolder = folderOf(own);
    const std::wstring dllFolder = vantryDllFolder(ownFolder);
    for (const std::wstring& folder : {ownFolder, dllFolder, workerFolder_}) {
        if (folder.empty() || !exists(folder + wideName)) continue;
        loadedPath_ = folder + wideName;
        library_ = std::make_unique<LoadedHostLink>(utf8Path(loadedPath_));
        return *library_;
    }
    // The standard order. Once found the library stays loaded for the life of the bridge, as
    // the process's list of libraries keeps it.
    if (LoadLibraryW(wideName.c_str())) {
        loadedPath_ = wideName;
        library_ = std::make_unique<LoadedHostLink>(name);
        return *library_;
    }
    BStr places =
        u"in " + fromWide(ownFolder) + u" beside " + fromWide(own.substr(ownFolder.size()));
    if (!dllFolder.empty())
        places += u", then in " + fromWide(dllFolder) + u" beside the 32-bit Vantry.dll";
    places += u", then in the program's folder";
    if (!workerFolder_.empty()) places += u" " + fromWide(workerFolder_);
    places += u", the system folders, the current folder";
    const std::wstring current = currentFolder();
    if (!current.empty()) places += u" " + fromWide(current);
    throw AutomationError(hresult::FileNotFound,
                          u"File not found: hostlink (looked for " + places + u" and PATH)");
}

void* SearchedHostLink::symbol(const char* name) {
    route(name, 0);
    // The library's own binding loads it on its first host call: this may come first. The
    // reference is kept for the life of the bridge, as the binding keeps its own.
    if (!module_) module_ = LoadLibraryW(loadedPath_.c_str());
    return module_ ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module_), name))
                   : nullptr;
}

}  // namespace vantry::hostbridge
