/*
 * Imitates the narrow registry calls over three maps guarded by one mutex: the existing key paths,
 * the values by path and name, and the open handles. Setting a value writes the first two; opening
 * turns a root or an open handle plus a subkey into a path and hands out a handle for it. Queries
 * go from handle to path to value, and all text keys are folded to lower case on the way in.
 */
#include <cstring>

#include "platform/InMemoryServices.h"

namespace vantry {
namespace {

std::string lowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

}  // namespace

bool InMemoryRegistry::isRoot(Key key) { return key >= 0x80000000u && key <= 0x80000006u; }

// Joins the root in decimal with the folded subkey: 0x80000002 and "SYSTEM\Setup" give
// "2147483650\system\setup". An empty subkey gives the root's number alone.
std::string InMemoryRegistry::keyPath(Key root, const std::string& subKey) {
    std::string path = std::to_string(root);
    if (!subKey.empty()) path += "\\" + lowerAscii(subKey);
    return path;
}

void InMemoryRegistry::SetValue(Key root, const std::string& subKey, const std::string& name,
                                uint32_t type, std::vector<uint8_t> data) {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::string path = keyPath(root, subKey);
    // Adds each ancestor, so that the keys above can be opened too: "2147483650\a\b" first adds
    // "2147483650" and "2147483650\a", and the full path follows after the loop.
    for (size_t at = path.find('\\'); at != std::string::npos; at = path.find('\\', at + 1))
        keys_.insert(path.substr(0, at));
    keys_.insert(path);
    values_[{path, lowerAscii(name)}] = Value{type, std::move(data)};
}

void InMemoryRegistry::SetString(Key root, const std::string& subKey, const std::string& name,
                                 const std::string& text, uint32_t type) {
    std::vector<uint8_t> data(text.begin(), text.end());
    data.push_back(0);
    SetValue(root, subKey, name, type, std::move(data));
}

void InMemoryRegistry::DeleteValue(Key root, const std::string& subKey, const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Only the value goes; its key stays and can still be opened.
    values_.erase({keyPath(root, subKey), lowerAscii(name)});
}

int32_t InMemoryRegistry::RegOpenKeyExA(Key root, const std::string& subKey, uint32_t, uint32_t,
                                        Key* result) {
    if (!result) return registry_status::InvalidParameter;
    std::lock_guard<std::mutex> lock(mutex_);
    std::string path;
    if (isRoot(root)) {
        path = keyPath(root, subKey);
    } else {
        auto parent = open_.find(root);
        if (parent == open_.end()) return registry_status::InvalidHandle;
        path = subKey.empty() ? parent->second : parent->second + "\\" + lowerAscii(subKey);
    }
    // A root with an empty subkey opens even when nothing was stored below it; other paths must
    // exist.
    if (!isRoot(root) || !subKey.empty()) {
        if (!keys_.count(path)) return registry_status::FileNotFound;
    }
    // Handles count up and are not reused, so a closed handle stays invalid. Opening one key twice
    // gives two handles, each to be closed.
    const Key handle = nextHandle_++;
    open_[handle] = path;
    *result = handle;
    return registry_status::Success;
}

int32_t InMemoryRegistry::RegQueryValueExA(Key key, const std::string& valueName, uint32_t* type,
                                           uint8_t* data, uint32_t* dataSize) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string path;
    if (auto it = open_.find(key); it != open_.end())
        path = it->second;
    else if (isRoot(key))
        path = keyPath(key, std::string());
    else
        return registry_status::InvalidHandle;
    if (data && !dataSize) return registry_status::InvalidParameter;

    auto value = values_.find({path, lowerAscii(valueName)});
    if (value == values_.end()) return registry_status::FileNotFound;
    // The type is written before the size check, so a caller whose buffer is too small still
    // learns it.
    if (type) *type = value->second.type;
    if (!dataSize) return registry_status::Success;
    const auto& stored = value->second.data;
    const uint32_t needed = static_cast<uint32_t>(stored.size());
    // With a null buffer only the size is reported. A 4-byte value read into 3 bytes returns
    // MoreData, sets the size to 4 and copies nothing.
    if (data) {
        if (*dataSize < needed) {
            *dataSize = needed;
            return registry_status::MoreData;
        }
        if (needed) std::memcpy(data, stored.data(), needed);
    }
    *dataSize = needed;
    return registry_status::Success;
}

int32_t InMemoryRegistry::RegCloseKey(Key key) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (open_.erase(key)) return registry_status::Success;
    // Closing a predefined root succeeds and changes nothing; closing an ordinary handle twice
    // fails the second time.
    return isRoot(key) ? registry_status::Success : registry_status::InvalidHandle;
}

size_t InMemoryRegistry::OpenKeyCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return open_.size();
}

std::shared_ptr<InMemoryRegistry> makeMachineRegistry(const std::string& computerName) {
    auto registry = std::make_shared<InMemoryRegistry>();
    registry->SetString(0x80000002,
                        "SYSTEM\\CurrentControlSet\\Control\\ComputerName\\ActiveComputerName",
                        "ComputerName", computerName);
    return registry;
}

}  // namespace vantry
