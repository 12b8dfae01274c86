/*
 * Loads the component and the simulator and binds their exports to typed function pointers. Both
 * constructors funnel through load and find, which throw on the first failure, so an object that
 * exists has all its pointers set. The link helpers then work through those pointers.
 */
#include "LoadedModules.h"

#include <stdexcept>

#include "ComClientKit.h"

namespace vantry::comkit {
namespace {

constexpr int32_t kMostNodes = 256;  // the simulator's node numbers are 1 to 256

win32::UniqueLibrary load(const std::wstring& path) {
    win32::UniqueLibrary module(::LoadLibraryW(path.c_str()));
    if (!module) throw std::runtime_error("cannot load " + std::string(path.begin(), path.end()));
    return module;
}

template <typename Function>
void find(HMODULE module, const char* name, Function*& function) {
    if (!findExport(module, name, function)) throw std::runtime_error(std::string("missing export ") + name);
}

}  // namespace

// The path member is declared before module, so it is already set when load reads it.
VantryDll::VantryDll(const char* unixPath) : path(windowsPath(unixPath)), module(load(path)) {
    find(module.get(), "DllRegisterServer", registerServer);
    find(module.get(), "DllUnregisterServer", unregisterServer);
    find(module.get(), "DllCanUnloadNow", canUnloadNow);
    find(module.get(), "DllGetClassObject", getClassObject);
}

SimulatedHost::SimulatedHost(const char* unixPath) : module(load(windowsPath(unixPath))) { bind(module.get()); }

// The module member stays empty here, so destroying this object does not release the other
// holder's copy.
SimulatedHost::SimulatedHost(HMODULE loadedElsewhere) {
    if (!loadedElsewhere) throw std::runtime_error("the simulator is not loaded");
    bind(loadedElsewhere);
}

void SimulatedHost::bind(HMODULE simulator) {
    find(simulator, "hostsim_reset", reset);
    find(simulator, "hostsim_nodes_in_use", nodesInUse);
    find(simulator, "hostsim_cut_link", cutLink);
    find(simulator, "hostsim_restore_link", restoreLink);
    find(simulator, "hostsim_instant_sleep", instantSleep);
    find(simulator, "hostsim_call_count", callCount);
}

int SimulatedHost::cutAllLinks() {
    int reached = 0;
    // Each possible number is tried, and only those for which the simulator answers 0 are counted.
    // If nodes 3 and 7 answer 0, the result is 2.
    for (int32_t node = 1; node <= kMostNodes; ++node) reached += cutLink(node) == 0 ? 1 : 0;
    return reached;
}

int SimulatedHost::restoreAllLinks() {
    int reached = 0;
    for (int32_t node = 1; node <= kMostNodes; ++node) reached += restoreLink(node) == 0 ? 1 : 0;
    return reached;
}

}  // namespace vantry::comkit
