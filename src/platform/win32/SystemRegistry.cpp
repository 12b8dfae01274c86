// Win32: the real narrow registry functions.
#include <windows.h>

#include "platform/SystemServices.h"

namespace vantry {
namespace {

HKEY asHKey(RegistryApi::Key key) { return reinterpret_cast<HKEY>(key); }

class Win32Registry : public RegistryApi {
public:
    int32_t RegOpenKeyExA(Key root, const std::string& subKey, uint32_t options,
                          uint32_t samDesired, Key* result) override {
        HKEY opened = nullptr;
        LONG status = ::RegOpenKeyExA(asHKey(root), subKey.c_str(), options, samDesired, &opened);
        if (!result) {  // nobody to hand the key to
            // The open succeeded, so without this close the handle would leak.
            if (status == ERROR_SUCCESS) ::RegCloseKey(opened);
            return status;
        }
        *result = status == ERROR_SUCCESS ? reinterpret_cast<Key>(opened) : 0;
        return status;
    }

    int32_t RegQueryValueExA(Key key, const std::string& valueName, uint32_t* type, uint8_t* data,
                             uint32_t* dataSize) override {
        // DWORD and uint32_t are distinct types on Windows, so their pointers do not convert;
        // locals stand in and are copied back.
        DWORD valueType = 0;
        // Goes in as the buffer's capacity and comes out as the value's size in bytes. With a
        // capacity of 4 and a 10-byte binary value, the call returns ERROR_MORE_DATA and *dataSize
        // becomes 10, so the caller can retry with enough room.
        DWORD size = dataSize ? *dataSize : 0;
        LONG status =
            ::RegQueryValueExA(asHKey(key), valueName.c_str(), nullptr, type ? &valueType : nullptr,
                               data, dataSize ? &size : nullptr);
        // Written whatever the status; a query that never set the type reports 0.
        if (type) *type = valueType;
        if (dataSize) *dataSize = size;
        return status;
    }

    int32_t RegCloseKey(Key key) override { return ::RegCloseKey(asHKey(key)); }
};

}  // namespace

std::shared_ptr<RegistryApi> systemRegistry() { return std::make_shared<Win32Registry>(); }

}  // namespace vantry
