#include "platform/InMemoryServices.h"

namespace vantry {
namespace {

std::string foldClassId(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

}  // namespace

void InProcessDirectoryClients::Register(const std::string& classId, Maker make) {
    std::lock_guard<std::mutex> lock(mutex_);
    classes_[foldClassId(classId)] = std::move(make);
}

void InProcessDirectoryClients::Unregister(const std::string& classId) {
    std::lock_guard<std::mutex> lock(mutex_);
    classes_.erase(foldClassId(classId));
}

std::shared_ptr<DirectoryClient> InProcessDirectoryClients::Create() {
    Maker make;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = classes_.find(kDirectoryClientClass);
        if (found == classes_.end() || !found->second) return nullptr;
        make = found->second;  // run outside the lock: a maker may use this registry
    }
    try {
        return make();
    } catch (...) {
        return nullptr;  // a class that cannot create its object is a failed creation
    }
}

}  // namespace vantry
