// A section of shared memory that a child process inherits, and the view of it: the section
// handle (inheritable, no name: only a process that is handed it can map it) and the view,
// unmapped on every way out.
#pragma once

#include <windows.h>

#include <cstddef>

#include "platform/win32/WinHandles.h"

namespace vantry::win32 {

class SharedSection {
public:
    SharedSection() = default;
    ~SharedSection() { unmap(); }
    SharedSection(const SharedSection&) = delete;
    SharedSection& operator=(const SharedSection&) = delete;

    // A new section of `size` bytes that children may inherit, mapped here.
    bool create(size_t size) {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        const auto wide = static_cast<unsigned long long>(size);
        section_.reset(CreateFileMappingW(INVALID_HANDLE_VALUE, &inherit, PAGE_READWRITE,
                                          static_cast<DWORD>(wide >> 32),
                                          static_cast<DWORD>(wide & 0xFFFFFFFFu), nullptr));
        return section_ && map(size);
    }
    // The section that a parent handed over, mapped here.
    bool open(HANDLE section, size_t size) {
        section_.reset(section);
        return map(size);
    }

    HANDLE handle() const { return section_.get(); }
    void* view() const { return view_; }

private:
    bool map(size_t size) {
        view_ = MapViewOfFile(section_.get(), FILE_MAP_ALL_ACCESS, 0, 0, size);
        return view_ != nullptr;
    }
    void unmap() {
        if (view_) UnmapViewOfFile(view_);
        view_ = nullptr;
    }

    UniqueHandle section_;
    void* view_ = nullptr;
};

}  // namespace vantry::win32
