/*
 * Loads the type library out of this module and hands out the type infos of its dual interfaces.
 * interfaceTypes searches a process-wide linked list first, and only on a miss takes a lock and
 * calls loadInterfaceTypes, which fetches both halves of the interface and notes its in/out short
 * parameters. Failed library calls go through check and surface as AutomationError.
 */
#include "com/TypeLibrary.h"

#include <oleauto.h>

#include <atomic>
#include <memory>
#include <mutex>

#include "automation/AutomationError.h"
#include "com/ComModule.h"

namespace vantry::com {
namespace {

using win32::ComPtr;

void check(HRESULT hr, const char* what) {
    if (FAILED(hr)) throw AutomationError(hr, ascii(what));
}

constexpr const char* kUnreadable = "Cannot read the Vantry type library";

bool isByRefShort(const ELEMDESC& param) {
    const TYPEDESC& type = param.tdesc;
    // A short* that is only [out], such as a result, lacks PARAMFLAG_FIN and is not counted.
    return type.vt == VT_PTR && type.lptdesc && type.lptdesc->vt == VT_I2 &&
           (param.paramdesc.wParamFlags & PARAMFLAG_FIN) != 0;
}

std::unique_ptr<InterfaceTypes> loadInterfaceTypes(REFIID iid) {
    ComPtr<ITypeLib> library = loadModuleTypeLibrary();
    auto types = std::make_unique<InterfaceTypes>();
    check(library->GetTypeInfoOfGuid(iid, types->dispatch.put()), kUnreadable);
    // A dual interface's dispatch half refers to its interface half as implemented type -1.
    HREFTYPE ref = 0;
    check(types->dispatch->GetRefTypeOfImplType(static_cast<UINT>(-1), &ref), kUnreadable);
    check(types->dispatch->GetRefTypeInfo(ref, types->vtable.put()), kUnreadable);

    for (UINT i = 0, n = functionCount(types->vtable.get()); i < n; ++i) {
        FuncDesc func(types->vtable.get(), i);
        for (SHORT p = 0; p < func->cParams; ++p) {
            // Positions count from 0 in declaration order: a member taking a BSTR and then an [in,
            // out] short* gets {1}. Members without such a parameter get no entry in the map.
            if (isByRefShort(func->lprgelemdescParam[p]))
                types->byRefShorts[func->memid].push_back(static_cast<UINT>(p));
        }
    }
    return types;
}

}  // namespace

FuncDesc::FuncDesc(ITypeInfo* info, UINT index) : info_(info) {
    // If this throws, the destructor does not run, so a description that was never obtained is not
    // released. The type info is held as a raw pointer and must outlive this object.
    check(info->GetFuncDesc(index, &desc_), kUnreadable);
}

FuncDesc::~FuncDesc() { info_->ReleaseFuncDesc(desc_); }

UINT functionCount(ITypeInfo* info) {
    TYPEATTR* attr = nullptr;
    check(info->GetTypeAttr(&attr), kUnreadable);
    UINT count = attr->cFuncs;
    info->ReleaseTypeAttr(attr);
    return count;
}

std::wstring memberName(ITypeInfo* info, MEMBERID id) {
    BSTR name = nullptr;
    check(info->GetDocumentation(id, &name, nullptr, nullptr, nullptr), kUnreadable);
    // A null BSTR is a valid empty string, so it becomes an empty name here.
    std::wstring text(name ? name : L"", name ? ::SysStringLen(name) : 0);
    ::SysFreeString(name);
    return text;
}

ComPtr<ITypeLib> loadModuleTypeLibrary() {
    ComPtr<ITypeLib> library;
    // REGKIND_NONE loads the library without registering it as a side effect.
    check(::LoadTypeLibEx(modulePath().c_str(), REGKIND_NONE, library.put()),
          "Cannot load the Vantry type library");
    return library;
}

namespace {

// One interface's loaded types in the process's list. Entries are only ever added, at the
// front, and never freed (the module stays loaded for the life of the process), so every
// construction reads the list without a lock; only a load takes one.
struct CachedTypes {
    IID iid;
    std::unique_ptr<InterfaceTypes> types;
    const CachedTypes* next;
};

const InterfaceTypes* findCached(const CachedTypes* entry, REFIID iid) {
    for (; entry; entry = entry->next)
        if (::IsEqualGUID(entry->iid, iid)) return entry->types.get();
    return nullptr;
}

}  // namespace

const InterfaceTypes& interfaceTypes(REFIID iid) {
    static std::atomic<const CachedTypes*> cache{nullptr};
    if (const InterfaceTypes* found = findCached(cache.load(std::memory_order_acquire), iid))
        return *found;

    static std::mutex loading;
    std::lock_guard<std::mutex> lock(loading);
    const CachedTypes* head = cache.load(std::memory_order_acquire);
    // A second search under the lock, since another thread may have added the interface between
    // the first search and the lock.
    if (const InterfaceTypes* found = findCached(head, iid)) return *found;  // loaded meanwhile
    // If the load throws, the list head is unchanged and the lock is released, so a later call
    // starts afresh.
    auto* entry = new CachedTypes{iid, loadInterfaceTypes(iid), head};
    // The release store pairs with the acquire loads above: a thread that sees the new head also
    // sees its filled-in entry.
    cache.store(entry, std::memory_order_release);
    return *entry->types;
}

}  // namespace vantry::com
