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
void find(const win32::UniqueLibrary& module, const char* name, Function*& function) {
    function = reinterpret_cast<Function*>(reinterpret_cast<void*>(::GetProcAddress(module.get(), name)));
    if (!function) throw std::runtime_error(std::string("missing export ") + name);
}

}  // namespace

VantryDll::VantryDll(const char* unixPath) : path(windowsPath(unixPath)), module(load(path)) {
    find(module, "DllRegisterServer", registerServer);
    find(module, "DllUnregisterServer", unregisterServer);
    find(module, "DllCanUnloadNow", canUnloadNow);
    find(module, "DllGetClassObject", getClassObject);
}

SimulatedHost::SimulatedHost(const char* unixPath) : module(load(windowsPath(unixPath))) {
    find(module, "hostsim_reset", reset);
    find(module, "hostsim_nodes_in_use", nodesInUse);
    find(module, "hostsim_cut_link", cutLink);
    find(module, "hostsim_restore_link", restoreLink);
    find(module, "hostsim_instant_sleep", instantSleep);
    find(module, "hostsim_call_count", callCount);
}

int SimulatedHost::cutAllLinks() {
    int reached = 0;
    for (int32_t node = 1; node <= kMostNodes; ++node) reached += cutLink(node) == 0 ? 1 : 0;
    return reached;
}

int SimulatedHost::restoreAllLinks() {
    int reached = 0;
    for (int32_t node = 1; node <= kMostNodes; ++node) reached += restoreLink(node) == 0 ? 1 : 0;
    return reached;
}

}  // namespace vantry::comkit
