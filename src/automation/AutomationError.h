// The fault that reaches a script as an automation error; the object stays usable.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "automation/BStr.h"

namespace vantry {

using HResult = int32_t;  // automation status; < 0 is a failure

namespace hresult {
constexpr HResult Ok = 0;
constexpr HResult InvalidArg = static_cast<HResult>(0x80070057);          // E_INVALIDARG
constexpr HResult FileNotFound = static_cast<HResult>(0x800A0035);        // "File not found: hostlink"
constexpr HResult EntryPointNotFound = static_cast<HResult>(0x800A01C5);  // "Can't find DLL entry point ..."
constexpr HResult TypeMismatch = static_cast<HResult>(0x80020005);        // DISP_E_TYPEMISMATCH
constexpr HResult OutOfMemory = static_cast<HResult>(0x8007000E);         // E_OUTOFMEMORY
constexpr HResult Unexpected = static_cast<HResult>(0x8000FFFF);          // E_UNEXPECTED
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
