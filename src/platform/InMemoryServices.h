// In-memory forms of the registry, the metabase, thread impersonation and the directory
// client registry. They are the Linux bindings of these services, and host programs and
// tests on either platform create, fill and pass them through Platform.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/Platform.h"

namespace vantry {

// Registry status codes, as the narrow registry functions return them.
namespace registry_status {
constexpr int32_t Success = 0;
constexpr int32_t FileNotFound = 2;       // ERROR_FILE_NOT_FOUND: no such key or value
constexpr int32_t InvalidHandle = 6;      // ERROR_INVALID_HANDLE
constexpr int32_t InvalidParameter = 87;  // ERROR_INVALID_PARAMETER
constexpr int32_t MoreData = 234;         // ERROR_MORE_DATA: the buffer is too small
}  // namespace registry_status

// Registry value types.
namespace registry_type {
constexpr uint32_t String = 1;        // REG_SZ
constexpr uint32_t ExpandString = 2;  // REG_EXPAND_SZ
constexpr uint32_t Binary = 3;        // REG_BINARY
constexpr uint32_t Dword = 4;         // REG_DWORD
constexpr uint32_t MultiString = 7;   // REG_MULTI_SZ
}  // namespace registry_type

// Keys below the predefined roots, names compared without regard to ASCII case as the
// registry does. Setting a value creates its key and the keys above it. Thread-safe.
class InMemoryRegistry : public RegistryApi {
public:
    // Stores `data` as given; `SetString` adds the terminating NUL that text values carry.
    void SetValue(Key root, const std::string& subKey, const std::string& name, uint32_t type,
                  std::vector<uint8_t> data);
    void SetString(Key root, const std::string& subKey, const std::string& name,
                   const std::string& text, uint32_t type = registry_type::String);
    void DeleteValue(Key root, const std::string& subKey, const std::string& name);

    int32_t RegOpenKeyExA(Key root, const std::string& subKey, uint32_t options,
                          uint32_t samDesired, Key* result) override;
    int32_t RegQueryValueExA(Key key, const std::string& valueName, uint32_t* type, uint8_t* data,
                             uint32_t* dataSize) override;
    int32_t RegCloseKey(Key key) override;

    size_t OpenKeyCount() const;  // opened and not yet closed

private:
    struct Value {
        uint32_t type;
        std::vector<uint8_t> data;
    };
    static bool isRoot(Key key);
    static std::string keyPath(Key root, const std::string& subKey);

    mutable std::mutex mutex_;
    std::set<std::string> keys_;                                   // every existing key path
    std::map<std::pair<std::string, std::string>, Value> values_;  // (key path, value name)
    std::map<Key, std::string> open_;                              // handle -> key path
    Key nextHandle_ = 0x1000;
};

// The registry of a machine named `computerName`: its active computer name under
// HKLM\SYSTEM\CurrentControlSet\Control\ComputerName\ActiveComputerName, value "ComputerName".
std::shared_ptr<InMemoryRegistry> makeMachineRegistry(const std::string& computerName);

// Metabase nodes by ADSI path (compared without regard to ASCII case), each with named
// properties. Binding an unknown path fails, so does reading an unknown property. A bound
// object reads the node as it is at the time of the read. Thread-safe.
class InMemoryMetabase : public Metabase {
public:
    InMemoryMetabase();
    void AddNode(const BStr& adsiPath);
    void SetProperty(const BStr& adsiPath, const BStr& property, Variant value);  // adds the node
    void RemoveNode(const BStr& adsiPath);

    std::shared_ptr<MetabaseObject> Bind(const BStr& adsiPath) override;

    long LiveObjects() const;  // bound objects not yet released

    struct State;

private:
    std::shared_ptr<State> state_;
};

// What the metabase provider reports for an unknown path or property.
namespace metabase_status {
constexpr HResult PathNotFound = static_cast<HResult>(0x80070003);      // no such node
constexpr HResult PropertyNotFound = static_cast<HResult>(0x8000500D);  // no such property
}  // namespace metabase_status

// One impersonation slot per thread. `Impersonate` puts an identity on the calling thread
// (as a server does for the visitor of a request); tokens handed out by SaveImpersonation
// are counted until RestoreImpersonation takes them back. Thread-safe.
class ThreadImpersonation : public ThreadSecurity {
public:
    void Impersonate(const BStr& identity);
    std::optional<BStr> CurrentImpersonation() const;  // of the calling thread; none: nullopt

    Token SaveImpersonation() override;
    void RevertToSelf() override;
    void RestoreImpersonation(Token token) override;

    size_t OpenTokens() const;  // saved and not yet put back

private:
    mutable std::mutex mutex_;
    std::map<std::thread::id, BStr> slots_;
    std::map<Token, BStr> tokens_;
    Token nextToken_ = 1;
};

// Directory client classes of this process by class identity (case-insensitive text). The
// factory creates an instance of the directory client's class; none registered, or a maker
// that fails, means creation fails.
class InProcessDirectoryClients : public DirectoryClientFactory {
public:
    using Maker = std::function<std::shared_ptr<DirectoryClient>()>;
    static constexpr const char* kDirectoryClientClass = "{0075A089-4B64-11D3-9BA3-00E02905D02B}";

    void Register(const std::string& classId, Maker make);
    void Unregister(const std::string& classId);

    std::shared_ptr<DirectoryClient> Create() override;

private:
    mutable std::mutex mutex_;
    std::map<std::string, Maker> classes_;
};

}  // namespace vantry
