#include "platform/DynamicLibrary.h"

#include <windows.h>

#include "platform/win32/ModulePath.h"

namespace vantry {
namespace {

using win32::folderOf;
using win32::modulePath;

// The module that holds this code (Vantry.dll, or the program it is linked into).
HMODULE ownModule() {
    HMODULE self = nullptr;
    if (!::GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCWSTR>(&ownModule), &self))
        return nullptr;
    return self;
}

// The folder of this module, with its trailing separator; empty when it cannot be told.
std::wstring ownFolder() {
    HMODULE self = ownModule();
    return self ? folderOf(modulePath(self)) : std::wstring();
}

std::wstring currentFolder() {
    DWORD size = ::GetCurrentDirectoryW(0, nullptr);
    if (size == 0) return std::wstring();
    std::wstring folder(size, L'\0');
    DWORD length = ::GetCurrentDirectoryW(size, folder.data());
    folder.resize(length < size ? length : 0);
    return folder;
}

BStr fromWide(const std::wstring& text) { return BStr(text.begin(), text.end()); }

bool isBareName(const std::string& name) { return name.find_first_of("\\/:") == std::string::npos; }

// A path is taken as UTF-8 and loaded by its wide form, so that a folder named outside the
// system code page loads too.
std::wstring widePath(const std::string& path) {
    const int size = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(),
                                           static_cast<int>(path.size()), nullptr, 0);
    if (size <= 0) return std::wstring();
    std::wstring wide(static_cast<size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), static_cast<int>(path.size()),
                          wide.data(), size);
    return wide;
}

// Its own dependencies are then looked for in its folder too.
HMODULE loadFile(const std::wstring& path) {
    return path.empty() ? nullptr
                        : ::LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

}  // namespace

// A bare name is looked for beside this module first, so that the host library installed
// with Vantry.dll is the one used whatever process loads it; then in the standard search
// order (the program's folder, the system folders, the current folder, PATH). A path is
// loaded as it is.
std::unique_ptr<DynamicLibrary> DynamicLibrary::open(const std::string& name) {
    HMODULE module = nullptr;
    if (!isBareName(name)) {
        module = loadFile(widePath(name));
    } else {
        const std::wstring folder = ownFolder();
        if (!folder.empty()) module = loadFile(folder + std::wstring(name.begin(), name.end()));
        if (!module) module = ::LoadLibraryA(name.c_str());
    }
    if (!module) return nullptr;
    return std::unique_ptr<DynamicLibrary>(new DynamicLibrary(module));
}

// An administrator reading the error sees at once which folder should hold the library:
// "in C:\Program Files\Vantry\ beside Vantry.dll, then in the program's folder C:\...\,
// the system folders, the current folder C:\...\ and PATH".
BStr DynamicLibrary::searchedPlaces(const std::string& name) {
    if (!isBareName(name)) return BStr();
    BStr places;
    HMODULE self = ownModule();
    const std::wstring own = self ? modulePath(self) : std::wstring();
    if (!own.empty()) {
        const std::wstring file = own.substr(folderOf(own).size());
        places = u"in " + fromWide(folderOf(own)) + u" beside " + fromWide(file) + u", then ";
    }
    const std::wstring program = folderOf(modulePath(nullptr));
    places += u"in the program's folder";
    if (!program.empty()) places += u" " + fromWide(program);
    places += u", the system folders, the current folder";
    const std::wstring current = currentFolder();
    if (!current.empty()) places += u" " + fromWide(current);
    return places + u" and PATH";
}

DynamicLibrary::~DynamicLibrary() { ::FreeLibrary(static_cast<HMODULE>(handle_)); }

void* DynamicLibrary::symbol(const char* name) const {
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(handle_), name));
}

const char* hostLibraryName() { return "hostlink.dll"; }

}  // namespace vantry
