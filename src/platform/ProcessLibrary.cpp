#include "platform/ProcessLibrary.h"

#include <atomic>
#include <mutex>

#include "platform/DynamicLibrary.h"

namespace vantry {
namespace {

// One loaded library in the process's list. Entries are only ever added, at the front, and
// never freed: a library stays loaded for the life of the process, and freeing it while the
// process ends (inside the loader's own shutdown on Windows) would gain nothing. So every
// object finds its library without a lock; only a load takes one.
struct LoadedEntry {
    std::string name;
    std::unique_ptr<ProcessLibrary> library;
    const LoadedEntry* next;
};

std::atomic<const LoadedEntry*> loadedLibraries{nullptr};

const ProcessLibrary* findLoaded(const LoadedEntry* entry, const std::string& name) {
    for (; entry; entry = entry->next)
        if (entry->name == name) return entry->library.get();
    return nullptr;
}

}  // namespace

const ProcessLibrary* ProcessLibrary::load(const std::string& name, const char* const* entryNames,
                                           size_t entryCount) {
    if (const ProcessLibrary* found =
            findLoaded(loadedLibraries.load(std::memory_order_acquire), name))
        return found;

    static std::mutex loading;
    std::lock_guard<std::mutex> lock(loading);
    const LoadedEntry* head = loadedLibraries.load(std::memory_order_acquire);
    if (const ProcessLibrary* found = findLoaded(head, name)) return found;  // loaded meanwhile
    std::unique_ptr<DynamicLibrary> library = DynamicLibrary::open(name);
    if (!library) return nullptr;
    auto* entry = new LoadedEntry{name,
                                  std::unique_ptr<ProcessLibrary>(new ProcessLibrary(
                                      std::move(library), entryNames, entryCount)),
                                  head};
    loadedLibraries.store(entry, std::memory_order_release);
    return entry->library.get();
}

ProcessLibrary::ProcessLibrary(std::unique_ptr<DynamicLibrary> library,
                               const char* const* entryNames, size_t entryCount)
    : library_(std::move(library)), entries_(entryCount) {
    for (size_t i = 0; i < entryCount; ++i) entries_[i] = library_->symbol(entryNames[i]);
}

ProcessLibrary::~ProcessLibrary() = default;

}  // namespace vantry
