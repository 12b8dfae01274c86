#include "platform/DynamicLibrary.h"

#include <dlfcn.h>

namespace vantry {

std::unique_ptr<DynamicLibrary> DynamicLibrary::open(const std::string& name) {
    void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return nullptr;
    return std::unique_ptr<DynamicLibrary>(new DynamicLibrary(handle));
}

DynamicLibrary::~DynamicLibrary() { dlclose(handle_); }

// dlopen's search path is the system's configuration and the environment's, and its rule is
// the one every Linux program follows.
BStr DynamicLibrary::searchedPlaces(const std::string&) { return BStr(); }

void* DynamicLibrary::symbol(const char* name) const { return dlsym(handle_, name); }

const char* hostLibraryName() { return "libhostlink.so"; }

}  // namespace vantry
