// The trace of host calls an administrator can switch on: the guarded link asks `on()` once
// per call (one load and a branch while it is off) and only then times the call and describes
// it. The platform gives the trace its file and its switch.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <type_traits>

namespace vantry {

struct HostCallLine {
    const char* entry;
    const void* object;     // the guarded link of the object that called
    int32_t node;           // 0 for the entry points that take none
    std::string arguments;  // as describeArguments wrote them, after the call
    int16_t status;
    const char* raised;  // the automation error the call raised, or null
    int64_t microseconds;
};

class HostCallTrace {
public:
    virtual ~HostCallTrace() = default;
    bool on() const { return on_.load(std::memory_order_relaxed); }
    virtual int64_t nowMicroseconds() const = 0;
    virtual void hostCall(const HostCallLine& line) noexcept = 0;
    // An automation error that a member raised (its number is the code's low word).
    virtual void automationError(const char* member, int32_t code,
                                 const std::u16string& text) noexcept = 0;

protected:
    void setOn(bool on) { on_.store(on, std::memory_order_relaxed); }

private:
    std::atomic<bool> on_{false};
};

namespace trace_detail {
// A counted or scalar argument by its value after the call; a text or list by its kind only:
// texts may hold a connect string or a password, and their lengths are arguments of their own.
template <typename T>
void describe(std::string& out, T value) {
    if constexpr (std::is_same_v<T, char*> || std::is_same_v<T, const char*>) {
        out += "text";
    } else if constexpr (std::is_same_v<T, int16_t*> || std::is_same_v<T, int32_t*>) {
        out += value ? std::to_string(*value) : std::string("null");
    } else if constexpr (std::is_pointer_v<T>) {
        out += "list";
    } else {
        out += std::to_string(value);
    }
}
}  // namespace trace_detail

// The arguments of a call, comma-separated. Only the first element of an int16_t or int32_t
// list is shown: for every entry point that takes one it is the count, length or handle.
template <typename... Args>
std::string describeArguments(Args... args) {
    std::string out;
    [[maybe_unused]] bool first = true;
    ((out += first ? "" : ",", first = false, trace_detail::describe(out, args)), ...);
    return out;
}

}  // namespace vantry
