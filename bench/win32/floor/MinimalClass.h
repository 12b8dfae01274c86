// The benchmark's floor class: its identity, shared by the DLL and the benchmark that makes it.
#pragma once

#include <windows.h>

namespace vantry::bench {

// {6E1F3C52-9B0A-4D7E-8C21-5F4B7A9D3E10}, chosen once for the benchmark.
inline constexpr GUID CLSID_MinimalClass = {
    0x6e1f3c52, 0x9b0a, 0x4d7e, {0x8c, 0x21, 0x5f, 0x4b, 0x7a, 0x9d, 0x3e, 0x10}};
inline constexpr wchar_t kMinimalProgId[] = L"VantryBench.Minimal";

}  // namespace vantry::bench
