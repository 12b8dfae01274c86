#include "platform/ProcessLibrary.h"

#include <map>
#include <mutex>

#include "platform/DynamicLibrary.h"

namespace vantry {
namespace {

struct LoadedLibraries {
    std::mutex mutex;
    std::map<std::string, std::unique_ptr<ProcessLibrary>, std::less<>> byName;
};

// Never destroyed: a library stays loaded for the life of the process, and freeing it while
// the process ends (inside the loader's own shutdown on Windows) would gain nothing.
LoadedLibraries& loadedLibraries() {
    static LoadedLibraries* libraries = new LoadedLibraries;
    return *libraries;
}

}  // namespace

const ProcessLibrary* ProcessLibrary::load(const std::string& name, const char* const* entryNames,
                                           size_t entryCount) {
    LoadedLibraries& libraries = loadedLibraries();
    std::lock_guard<std::mutex> lock(libraries.mutex);
    auto found = libraries.byName.find(name);
    if (found != libraries.byName.end()) return found->second.get();

    std::unique_ptr<DynamicLibrary> library = DynamicLibrary::open(name);
    if (!library) return nullptr;
    auto& kept = libraries.byName[name];
    kept.reset(new ProcessLibrary(std::move(library), entryNames, entryCount));
    return kept.get();
}

ProcessLibrary::ProcessLibrary(std::unique_ptr<DynamicLibrary> library,
                               const char* const* entryNames, size_t entryCount)
    : library_(std::move(library)), entries_(entryCount) {
    for (size_t i = 0; i < entryCount; ++i) entries_[i] = library_->symbol(entryNames[i]);
}

ProcessLibrary::~ProcessLibrary() = default;

}  // namespace vantry
