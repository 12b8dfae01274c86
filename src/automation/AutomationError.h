// The fault that reaches a script as an automation error; the object stays usable.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "automation/BStr.h"

namespace vantry {

using HResult = int32_t;  // automation status; < 0 is a failure

namespace hresult {
// The component's faults, in the one family that scripts test by Err.Number (its low word).
constexpr HResult Ok = 0;
constexpr HResult InvalidArg =
    static_cast<HResult>(0x800A0005);  // 5 "Invalid procedure call or argument"
constexpr HResult OutOfMemory = static_cast<HResult>(0x800A0007);   // 7 "Out of memory"
constexpr HResult TypeMismatch = static_cast<HResult>(0x800A000D);  // 13 "Type mismatch"
// 49 is the number scripts know for a DLL call that broke the caller's side of it ("Bad DLL
// calling convention"); here the host library wrote past a buffer and the object is done with it.
constexpr HResult BufferOverrun =
    static_cast<HResult>(0x800A0031);  // 49 "hostlink wrote past a buffer in NAME"
constexpr HResult Unexpected = static_cast<HResult>(0x800A0033);    // 51 "Internal error"
constexpr HResult FileNotFound = static_cast<HResult>(0x800A0035);  // 53 "File not found: hostlink"
// 462 is the number scripts know for a server process that is gone: here the host bridge of a
// 64-bit process ended during a call, or did not answer it in time and was stopped.
constexpr HResult BridgeLost =
    static_cast<HResult>(0x800A01CE);  // 462 "The host bridge ... ended during ..."
constexpr HResult EntryPointNotFound =
    static_cast<HResult>(0x800A01C5);  // 453 "Can't find DLL entry point ..."
}  // namespace hresult

class AutomationError : public std::exception {
public:
    AutomationError(HResult code, BStr description);

    HResult code() const { return code_; }
    const BStr& description() const { return description_; }
    const char* what() const noexcept override { return what_.c_str(); }

    // The negative-length fault of a library-filled buffer.
    static AutomationError invalidArgument();

private:
    HResult code_;
    BStr description_;
    std::string what_;
};

}  // namespace vantry
