// Win32: the directory client is the COM class that CoCreateInstance makes; its interfaces
// are wrapped so that the core sees automation types and statuses only.
#include <windows.h>
#include <objbase.h>

#include <string>

#include "platform/SystemServices.h"
#include "platform/win32/DirectoryClientInterfaces.h"
#include "platform/win32/VariantConversion.h"
#include "platform/win32/WinHandles.h"

namespace vantry {
namespace {

using win32::ComPtr;
using win32::UniqueBstr;

class ComServiceList : public ServiceList {
public:
    explicit ComServiceList(ComPtr<win32::IDirectoryServiceList> list) : list_(std::move(list)) {}

    HResult Count(int32_t* count) override {
        LONG value = 0;
        HRESULT status = list_->Count(&value);
        if (SUCCEEDED(status) && count) *count = value;
        return status;
    }
    HResult ItemName(int32_t position, int16_t* flag, BStr* name) override {
        VARIANT_BOOL value = flag ? *flag : VARIANT_FALSE;
        UniqueBstr text;
        HRESULT status = list_->ItemName(position, &value, text.put());
        if (flag) *flag = value;
        if (SUCCEEDED(status) && name) *name = win32::fromBSTR(text.get());
        return status;
    }

private:
    ComPtr<win32::IDirectoryServiceList> list_;
};

class ComService : public Service {
public:
    explicit ComService(ComPtr<win32::IDirectoryService> service) : service_(std::move(service)) {}

    HResult GetProperty(const BStr& name, Variant* value) override {
        UniqueBstr property(win32::toBSTR(name));
        if (!property) return E_OUTOFMEMORY;
        win32::UniqueVariant result;
        HRESULT status = service_->GetProperty(property.get(), result.get());
        if (FAILED(status)) return status;
        try {
            if (value) *value = win32::fromVARIANT(*result.get());
        } catch (const AutomationError& e) {
            return e.code();  // a value with no automation form
        }
        return status;
    }

private:
    ComPtr<win32::IDirectoryService> service_;
};

class ComDirectoryClient : public DirectoryClient {
public:
    explicit ComDirectoryClient(ComPtr<win32::IDirectoryClient> client)
        : client_(std::move(client)) {}

    HResult SetServer(const BStr& server) override {
        UniqueBstr name(win32::toBSTR(server));
        if (!name) return E_OUTOFMEMORY;
        return client_->SetServer(name.get());
    }

    HResult GetServiceList(const BStr& serviceType, std::shared_ptr<ServiceList>* list) override {
        UniqueBstr type(win32::toBSTR(serviceType));
        if (!type) return E_OUTOFMEMORY;
        ComPtr<win32::IDirectoryServiceList> result;
        HRESULT status = client_->GetServiceList(type.get(), result.put());
        if (FAILED(status)) return status;
        if (!result) return E_POINTER;
        if (list) *list = std::make_shared<ComServiceList>(std::move(result));
        return status;
    }

    HResult GetService(const BStr& serviceType, const BStr& entryName,
                       std::shared_ptr<Service>* service) override {
        UniqueBstr type(win32::toBSTR(serviceType));
        UniqueBstr entry(win32::toBSTR(entryName));
        if (!type || !entry) return E_OUTOFMEMORY;
        ComPtr<IUnknown> object;
        HRESULT status = client_->GetService(type.get(), entry.get(), object.put());
        if (FAILED(status)) return status;
        auto found = object.try_query<win32::IDirectoryService>(win32::IID_IDirectoryService);
        if (!found) return E_NOINTERFACE;
        if (service) *service = std::make_shared<ComService>(std::move(found));
        return status;
    }

private:
    ComPtr<win32::IDirectoryClient> client_;
};

// Whether the directory client's class is registered: in this process's view of the classes,
// or in the 64-bit view of the machine's (a 32-bit process can use a 64-bit local server).
// Asked afresh each time, so a client installed while the process runs is found by the next
// object; a server without it is told so in microseconds, where a failing activation goes
// through the activation service and can take seconds. (The 64-bit view is read through the
// machine's key: asked through the classes root, Wine leaves a handle open at every call.)
bool directoryClientRegistered() {
    wchar_t clsid[40] = {};
    if (::StringFromGUID2(win32::CLSID_DirectoryClient, clsid, 40) == 0)
        return true;  // let COM tell
    const std::wstring key = std::wstring(L"CLSID\\") + clsid;
    const struct {
        HKEY root;
        std::wstring path;
        REGSAM view;
    } places[] = {{HKEY_CLASSES_ROOT, key, 0},
                  {HKEY_LOCAL_MACHINE, L"Software\\Classes\\" + key, KEY_WOW64_64KEY}};
    for (const auto& place : places) {
        win32::UniqueHKey found;
        if (::RegOpenKeyExW(place.root, place.path.c_str(), 0, KEY_QUERY_VALUE | place.view,
                            found.put()) == ERROR_SUCCESS)
            return true;
    }
    return false;
}

class ComDirectoryClientFactory : public DirectoryClientFactory {
public:
    std::shared_ptr<DirectoryClient> Create() override {
        if (!directoryClientRegistered()) return nullptr;
        ComPtr<win32::IDirectoryClient> client;
        HRESULT status = ::CoCreateInstance(win32::CLSID_DirectoryClient, nullptr, CLSCTX_SERVER,
                                            win32::IID_IDirectoryClient, client.put_void());
        if (FAILED(status) || !client) return nullptr;
        return std::make_shared<ComDirectoryClient>(std::move(client));
    }
};

}  // namespace

std::shared_ptr<DirectoryClientFactory> systemDirectoryClients() {
    return std::make_shared<ComDirectoryClientFactory>();
}

}  // namespace vantry
