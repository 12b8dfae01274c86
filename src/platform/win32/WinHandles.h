// Owners for Windows handles and COM objects: one template, one-line aliases.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <utility>

namespace vantry::win32 {

// Move-only owner that passes its value to Close unless it equals Invalid. With the default
// Invalid only null counts as empty, so the aliases below suit handles whose failure value is
// null.
template <typename T, auto Close, T Invalid = T{}>
class UniqueAny {
public:
    UniqueAny() = default;
    explicit UniqueAny(T value) : value_(value) {}
    ~UniqueAny() { reset(); }
    UniqueAny(UniqueAny&& other) noexcept : value_(other.detach()) {}
    UniqueAny& operator=(UniqueAny&& other) noexcept {
        // detach() empties the other owner before reset() closes ours, so the handle never has two
        // owners.
        if (this != &other) reset(other.detach());
        return *this;
    }
    UniqueAny(const UniqueAny&) = delete;
    UniqueAny& operator=(const UniqueAny&) = delete;

    T get() const { return value_; }
    // For out parameters: the old value is closed first, since the callee overwrites it unseen.
    T* put() {
        reset();
        return &value_;
    }
    T detach() { return std::exchange(value_, Invalid); }
    // Takes ownership of `value`, which must not be the one already held: it would be closed and
    // yet kept. The new value is stored before the old one is closed.
    void reset(T value = Invalid) {
        T old = std::exchange(value_, value);
        if (old != Invalid) Close(old);
    }
    explicit operator bool() const { return value_ != Invalid; }

private:
    T value_ = Invalid;
};

// These wrappers give each API the one shape that UniqueAny calls, and drop the result: a failed
// close goes unreported.
inline void closeKey(HKEY key) { ::RegCloseKey(key); }
inline void freeLibrary(HMODULE module) { ::FreeLibrary(module); }
inline void closeHandle(HANDLE handle) { ::CloseHandle(handle); }
inline void freeBstr(BSTR text) { ::SysFreeString(text); }
inline void destroyWindow(HWND window) { ::DestroyWindow(window); }

using UniqueHKey = UniqueAny<HKEY, closeKey>;
using UniqueLibrary = UniqueAny<HMODULE, freeLibrary>;
using UniqueHandle = UniqueAny<HANDLE, closeHandle>;
using UniqueBstr = UniqueAny<BSTR, freeBstr>;
using UniqueWindow = UniqueAny<HWND, destroyWindow>;

// A VARIANT that clears itself.
class UniqueVariant {
public:
    // Without this the destructor's VariantClear would act on a random type and pointer.
    UniqueVariant() { ::VariantInit(&value_); }
    ~UniqueVariant() { ::VariantClear(&value_); }
    // The bytes are taken over as they are, without VariantCopy. The source is then initialised,
    // not cleared, because clearing would free what now belongs here.
    UniqueVariant(UniqueVariant&& other) noexcept : value_(other.value_) {
        ::VariantInit(&other.value_);
    }
    UniqueVariant& operator=(UniqueVariant&& other) noexcept {
        if (this != &other) {
            ::VariantClear(&value_);
            value_ = other.value_;
            ::VariantInit(&other.value_);
        }
        return *this;
    }
    UniqueVariant(const UniqueVariant&) = delete;
    UniqueVariant& operator=(const UniqueVariant&) = delete;
    VARIANT* get() { return &value_; }
    const VARIANT* get() const { return &value_; }
    // Clears the old value before handing out the address; get() leaves it in place.
    VARIANT* put() {
        ::VariantClear(&value_);
        return &value_;
    }

private:
    VARIANT value_;
};

// A COM interface pointer that releases itself.
template <typename T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    ~ComPtr() { reset(); }
    ComPtr(const ComPtr& other) : ptr_(other.ptr_) {
        if (ptr_) ptr_->AddRef();
    }
    ComPtr(ComPtr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
    // Taking the argument by value serves both copy and move. After the swap it holds the old
    // pointer and releases it on return, so self-assignment needs no check.
    ComPtr& operator=(ComPtr other) noexcept {
        std::swap(ptr_, other.ptr_);
        return *this;
    }

    // Takes over a reference that the caller already holds.
    static ComPtr attach(T* ptr) {
        ComPtr p;
        p.ptr_ = ptr;
        return p;
    }
    // The caller takes over the reference and must release it.
    T* detach() { return std::exchange(ptr_, nullptr); }
    T* get() const { return ptr_; }
    T* operator->() const { return ptr_; }
    T** put() {
        reset();
        return &ptr_;
    }
    void** put_void() { return reinterpret_cast<void**>(put()); }
    void reset() {
        // The member is emptied before Release, which may run code that comes back to this
        // pointer.
        if (T* old = std::exchange(ptr_, nullptr)) old->Release();
    }
    explicit operator bool() const { return ptr_ != nullptr; }

    // QueryInterface into another pointer type; null on failure.
    template <typename U>
    ComPtr<U> try_query(REFIID iid) const {
        // `iid` must be the id of U: put_void() erases the type, so the compiler cannot check it.
        ComPtr<U> other;
        if (ptr_) ptr_->QueryInterface(iid, other.put_void());
        return other;
    }

private:
    T* ptr_ = nullptr;
};

}  // namespace vantry::win32
