// The Registry module: reads one text value of the registry, falling back to a default.
#pragma once

#include "automation/BStr.h"
#include "platform/Platform.h"

namespace vantry::Registry {

constexpr RegistryApi::Key kLocalMachine = 0x80000002;  // HKEY_LOCAL_MACHINE
constexpr uint32_t kKeyRead = 0x20019;                  // KEY_READ

// The value's text (cut at its first NUL, spaces trimmed at both ends), or `defaultValue`
// unchanged when the key or the value cannot be read. Opens and closes the key itself.
BStr GetRegString(RegistryApi& api, RegistryApi::Key root, const BStr& subKey,
                  const BStr& valueName, const BStr& defaultValue);

// The text up to, and not including, its first NUL character.
BStr StripNulls(const BStr& text);

}  // namespace vantry::Registry
