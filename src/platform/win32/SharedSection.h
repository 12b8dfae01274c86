// A section of shared memory that a child process inherits or is handed, and the view of it:
// the section handle (no name: only a process that is handed it can map it) and the view,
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

    // A new section of `size` bytes, mapped here: one that children may inherit, or not; with
    // the security descriptor given, or the default one.
    bool create(size_t size, bool inheritable = true, PSECURITY_DESCRIPTOR descriptor = nullptr) {
        SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, inheritable ? TRUE : FALSE};
        const auto wide = static_cast<unsigned long long>(size);
        section_.reset(CreateFileMappingW(INVALID_HANDLE_VALUE, &attributes, PAGE_READWRITE,
                                          static_cast<DWORD>(wide >> 32),
                                          static_cast<DWORD>(wide & 0xFFFFFFFFu), nullptr));
        return section_ && map(size);
    }
    // The section that a parent handed over, mapped here.
    bool open(HANDLE section, size_t size) {
        section_.reset(section);
        return map(size);
    }

    // Makes `bytes` of the view from `offset` on inaccessible: a guard.
    bool guard(size_t offset, size_t bytes) {
        DWORD was = 0;
        return VirtualProtect(static_cast<char*>(view_) + offset, bytes, PAGE_NOACCESS, &was) != 0;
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
