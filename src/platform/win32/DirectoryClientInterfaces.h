// The directory client's class and interfaces as it lays them out: each derives directly
// from IUnknown, methods in slot order after IUnknown's three. Slots we never call are
// declared only to keep the later methods where the client has them.
#pragma once

#include <windows.h>
#include <oaidl.h>

namespace vantry::win32 {

// {0075A089-4B64-11D3-9BA3-00E02905D02B}
constexpr CLSID CLSID_DirectoryClient = {
    0x0075A089, 0x4B64, 0x11D3, {0x9B, 0xA3, 0x00, 0xE0, 0x29, 0x05, 0xD0, 0x2B}};
// {0075A084-4B64-11D3-9BA3-00E02905D02B}
constexpr IID IID_IDirectoryClient = {
    0x0075A084, 0x4B64, 0x11D3, {0x9B, 0xA3, 0x00, 0xE0, 0x29, 0x05, 0xD0, 0x2B}};
// {0075A085-4B64-11D3-9BA3-00E02905D02B}
constexpr IID IID_IDirectoryServiceList = {
    0x0075A085, 0x4B64, 0x11D3, {0x9B, 0xA3, 0x00, 0xE0, 0x29, 0x05, 0xD0, 0x2B}};
// {0075A082-4B64-11D3-9BA3-00E02905D02B}
constexpr IID IID_IDirectoryService = {
    0x0075A082, 0x4B64, 0x11D3, {0x9B, 0xA3, 0x00, 0xE0, 0x29, 0x05, 0xD0, 0x2B}};

struct IDirectoryServiceList : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Count(LONG* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE ItemName(LONG position, VARIANT_BOOL* flag, BSTR* name) = 0;
};

struct IDirectoryService : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetProperty(BSTR name, VARIANT* value) = 0;
};

struct IDirectoryClient : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetServer(BSTR server) = 0;
    virtual HRESULT STDMETHODCALLTYPE UnusedSlot2() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetServiceList(BSTR serviceType,
                                                     IDirectoryServiceList** list) = 0;
    virtual HRESULT STDMETHODCALLTYPE UnusedSlot4() = 0;
    // The object that comes back is asked for IDirectoryService.
    virtual HRESULT STDMETHODCALLTYPE GetService(BSTR serviceType, BSTR entryName,
                                                 IUnknown** service) = 0;
};

}  // namespace vantry::win32
