// A shared library loaded once for the whole process and kept loaded until the process ends,
// with its entry points resolved once. A web server creates and releases objects by the
// thousand; loading and freeing the library for each would cost time on every request, and
// some libraries do not give back what a load took.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace vantry {

class DynamicLibrary;

class ProcessLibrary {
public:
    // The library `name`, loaded by the first call that finds it, with `entryNames` resolved
    // in that order (every call for one name passes the same list). Null while the library
    // cannot be loaded: nothing is kept, and the next call tries again. Any thread may call.
    static const ProcessLibrary* load(const std::string& name, const char* const* entryNames,
                                      size_t entryCount);

    // The resolved address of entry `index`, or null when the library does not export it.
    void* entry(size_t index) const { return index < entries_.size() ? entries_[index] : nullptr; }

    ~ProcessLibrary();
    ProcessLibrary(const ProcessLibrary&) = delete;
    ProcessLibrary& operator=(const ProcessLibrary&) = delete;

private:
    ProcessLibrary(std::unique_ptr<DynamicLibrary> library, const char* const* entryNames,
                   size_t entryCount);

    std::unique_ptr<DynamicLibrary> library_;
    std::vector<void*> entries_;
};

}  // namespace vantry
