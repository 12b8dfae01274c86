// Win32: the metabase through its directory provider: the object bound by CoGetObject on
// its path, each property read through IDispatch by name.
#include <windows.h>
#include <oleauto.h>

#include "platform/SystemServices.h"
#include "platform/win32/VariantConversion.h"
#include "platform/win32/WinHandles.h"

namespace vantry {
namespace {

using win32::ComPtr;
using win32::UniqueBstr;
using win32::UniqueVariant;

[[noreturn]] void fail(HRESULT status, const char* what) {
    throw AutomationError(static_cast<HResult>(status), ascii(what));
}

// Throws when the allocation fails, so callers pass get() on without a null check. An empty text
// still gives a non-null BSTR and is not taken for a failure.
UniqueBstr bstr(const BStr& text) {
    UniqueBstr out(win32::toBSTR(text));
    if (!out) fail(E_OUTOFMEMORY, "Out of memory");
    return out;
}

class DispatchObject : public MetabaseObject {
public:
    explicit DispatchObject(ComPtr<IDispatch> object) : object_(std::move(object)) {}

    Variant Get(const BStr& property) override {
        UniqueBstr name = bstr(property);
        LPOLESTR names[] = {name.get()};
        DISPID id = DISPID_UNKNOWN;
        // The name is resolved to its id on every call; nothing is cached between reads.
        HRESULT status = object_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
        if (FAILED(status)) fail(status, "The metabase object has no such property");

        DISPPARAMS none{};
        UniqueVariant value;
        EXCEPINFO exception{};
        UINT badArgument = 0;
        status = object_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none,
                                 value.get(), &exception, &badArgument);
        // The callee allocates these strings and leaves them to the caller to free. They are owned
        // before the status is checked, so the throw below frees them too; the zeroed EXCEPINFO
        // makes them null when nothing was filled in.
        UniqueBstr source(exception.bstrSource), description(exception.bstrDescription),
            helpFile(exception.bstrHelpFile);
        if (FAILED(status)) fail(status, "The metabase object refused the property");
        return win32::fromVARIANT(*value.get());
    }

private:
    ComPtr<IDispatch> object_;
};

class Win32Metabase : public Metabase {
public:
    std::shared_ptr<MetabaseObject> Bind(const BStr& adsiPath) override {
        UniqueBstr path = bstr(adsiPath);
        ComPtr<IDispatch> object;
        // COM must already be initialised on the calling thread, since nothing here does it. The
        // reference written through put_void() is released by `object`.
        HRESULT status = ::CoGetObject(path.get(), nullptr, IID_IDispatch, object.put_void());
        // A success status with a null pointer is a failure too. It is reported as E_NOINTERFACE,
        // because the exception would otherwise carry a success code.
        if (FAILED(status) || !object)
            fail(FAILED(status) ? status : E_NOINTERFACE, "No metabase object at the path");
        return std::make_shared<DispatchObject>(std::move(object));
    }
};

}  // namespace

std::shared_ptr<Metabase> systemMetabase() { return std::make_shared<Win32Metabase>(); }

}  // namespace vantry
