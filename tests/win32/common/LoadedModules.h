// Vantry.dll and the simulated hostlink.dll, loaded into this process by their build paths.
//
// A client that holds the simulator loads it first: the component's own
// LoadLibrary("hostlink.dll") then finds this copy by name. A client that must not hold it
// (as a web server does not) lets the component load it and binds to that copy.
//
// Each owns its library: an export that is missing throws after the load, and the handle
// is freed on the way out.
#pragma once

#include <windows.h>
#include <objbase.h>

#include <cstdint>
#include <string>

#include "platform/win32/WinHandles.h"

namespace vantry::comkit {

// An export of a loaded library, typed as the function it is; false (and null) when it has none.
template <typename Function>
bool findExport(HMODULE module, const char* name, Function*& function) {
    function = reinterpret_cast<Function*>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
    return function != nullptr;
}

struct VantryDll {
    explicit VantryDll(const char* unixPath);  // throws std::runtime_error
    std::wstring path;                          // as Windows names it
    win32::UniqueLibrary module;
    HRESULT(STDAPICALLTYPE* registerServer)() = nullptr;
    HRESULT(STDAPICALLTYPE* unregisterServer)() = nullptr;
    HRESULT(STDAPICALLTYPE* canUnloadNow)() = nullptr;
    HRESULT(STDAPICALLTYPE* getClassObject)(REFCLSID, REFIID, void**) = nullptr;
};

// The simulator's control functions (hostsim.h), found by name in the loaded library.
struct SimulatedHost {
    explicit SimulatedHost(const char* unixPath);  // loads and holds it; throws std::runtime_error
    // A copy that someone else loaded, not held: valid while they keep it loaded.
    explicit SimulatedHost(HMODULE loadedElsewhere);  // throws std::runtime_error
    win32::UniqueLibrary module;  // empty when not held
    void (*reset)() = nullptr;
    int (*nodesInUse)() = nullptr;
    int (*cutLink)(int32_t node) = nullptr;
    int (*restoreLink)(int32_t node) = nullptr;
    void (*instantSleep)(int on) = nullptr;
    long (*callCount)(const char* entry) = nullptr;

    // Cuts (or restores) the link of every node in use; returns how many it reached.
    int cutAllLinks();
    int restoreAllLinks();

private:
    void bind(HMODULE simulator);
};

}  // namespace vantry::comkit
