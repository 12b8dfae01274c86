// A failed COM call ends the benchmark with what failed: its figures would mean nothing.
#pragma once

#include <windows.h>

#include <stdexcept>
#include <string>

namespace vantry::bench {

inline void check(HRESULT hr, const std::string& what) {
    if (FAILED(hr)) throw std::runtime_error(what + " failed");
}

}  // namespace vantry::bench
