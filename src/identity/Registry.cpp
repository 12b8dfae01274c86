#include "identity/Registry.h"

#include <algorithm>
#include <vector>

#include "automation/TextConversion.h"

namespace vantry::Registry {
namespace {

constexpr int32_t kSuccess = 0;

// Closes an opened key on every way out, exceptions included; the status is not examined.
class OpenedKey {
public:
    OpenedKey(RegistryApi& api, RegistryApi::Key key) : api_(api), key_(key) {}
    ~OpenedKey() { api_.RegCloseKey(key_); }
    OpenedKey(const OpenedKey&) = delete;
    OpenedKey& operator=(const OpenedKey&) = delete;
    RegistryApi::Key get() const { return key_; }

private:
    RegistryApi& api_;
    RegistryApi::Key key_;
};

BStr trimSpaces(const BStr& text) {
    const auto first = text.find_first_not_of(u' ');
    if (first == BStr::npos) return BStr();
    const auto last = text.find_last_not_of(u' ');
    return text.substr(first, last - first + 1);
}

}  // namespace

BStr GetRegString(RegistryApi& api, RegistryApi::Key root, const BStr& subKey,
                  const BStr& valueName, const BStr& defaultValue) {
    RegistryApi::Key handle = 0;
    if (api.RegOpenKeyExA(root, toCodePage(subKey), 0, kKeyRead, &handle) != kSuccess)
        return defaultValue;
    const OpenedKey key(api, handle);
    const std::string name = toCodePage(valueName);

    uint32_t dataSize = 0;
    api.RegQueryValueExA(key.get(), name, nullptr, nullptr, &dataSize);  // a missing value leaves 0

    // One spare byte keeps the pointer valid for a zero size: a null one would ask for the
    // size again instead of reading.
    std::vector<uint8_t> buffer(static_cast<size_t>(dataSize) + 1, 0);
    const uint32_t bufferSize = dataSize;
    uint32_t type = 0;
    if (api.RegQueryValueExA(key.get(), name, &type, buffer.data(), &dataSize) != kSuccess)
        return defaultValue;

    // Never trust a reported count beyond the buffer that was handed over.
    const size_t stored = std::min(dataSize, bufferSize);
    BStr text = fromCodePage(reinterpret_cast<const char*>(buffer.data()), stored);
    if (text.size() > stored) text.resize(stored);
    return trimSpaces(StripNulls(text));
}

BStr StripNulls(const BStr& text) {
    const auto nul = text.find(u'\0');
    return nul == BStr::npos ? text : text.substr(0, nul);
}

}  // namespace vantry::Registry
