/*
 * Holds the module's handle and a single atomic count of its users, and looks up the path of its
 * file.
 */
#include "com/ComModule.h"

#include <atomic>

#include "automation/AutomationError.h"

namespace vantry::com {
namespace {

// Must be set before modulePath is called: with a null handle Windows gives the path of the
// process's executable.
HINSTANCE instance_ = nullptr;
std::atomic<long> users_{0};

}  // namespace

HINSTANCE moduleInstance() { return instance_; }
void setModuleInstance(HINSTANCE instance) { instance_ = instance; }

std::wstring modulePath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD length =
            ::GetModuleFileNameW(instance_, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            throw AutomationError(HRESULT_FROM_WIN32(::GetLastError()),
                                  ascii("Cannot find the path of Vantry.dll"));
        // A cut-off path returns the full buffer size, so only a smaller length is complete; 260
        // characters grow to 520, then 1040.
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);  // cut off: try again with room for a long path
    }
}

void moduleAddRef() { ++users_; }
void moduleRelease() { --users_; }
bool moduleInUse() { return users_.load() != 0; }

}  // namespace vantry::com
