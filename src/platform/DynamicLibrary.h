// A loaded shared library: dlopen on Linux, LoadLibrary on Windows.
#pragma once

#include <memory>
#include <string>

#include "automation/BStr.h"

namespace vantry {

class DynamicLibrary {
public:
    // Null when the library cannot be loaded. A bare name is looked for on Windows beside
    // the module that holds this code first, then in the standard search order; on Linux on
    // the normal library search path. A path is UTF-8 (on Windows loaded by its wide form).
    static std::unique_ptr<DynamicLibrary> open(const std::string& name);
    ~DynamicLibrary();
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // Where open(name) looks for a bare name, for the message of a library not found: the
    // folders in the order they are tried, or empty where the system's own rule is all.
    static BStr searchedPlaces(const std::string& name);

    // The exported, undecorated entry point, or null.
    void* symbol(const char* name) const;

private:
    explicit DynamicLibrary(void* handle) : handle_(handle) {}
    void* handle_;
};

// The host library's file name on this platform: libhostlink.so or hostlink.dll.
const char* hostLibraryName();

}  // namespace vantry
