#include "ObjectMemory.h"

#include <psapi.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "BenchCheck.h"
#include "HeapBytes.h"
#include "Vantry_h.h"
#include "platform/win32/WinHandles.h"

namespace vantry::bench {
namespace {

double residentBytes() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!::K32GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters)) return 0;
    return static_cast<double>(counters.WorkingSetSize);
}

// 240 loops of the simulated plant, five tags each, as the scripted refresh has them.
void openFullPage(_DBInterface* db) {
    using win32::UniqueBstr;
    short status = -1, page = -1, handle = 0;
    UniqueBstr connect(::SysAllocString(L"plant=demo;loops=240;seed=1"));
    check(db->DBConnect(connect.get(), &status), "DBConnect");
    check(db->NewPage(&page), "NewPage");
    const wchar_t* prefixes[] = {L"FIC", L"TIC", L"LIC", L"PIC"};
    const struct {
        const wchar_t* suffix;
        short use;
    } suffixes[] = {{L".PV", 2}, {L".SP", 2}, {L".OP", 2}, {L".MODE", 1}, {L".DESC", 1}};
    for (int i = 0; i < 240; ++i) {
        for (const auto& s : suffixes) {
            std::wstring name = prefixes[i % 4] + std::to_wstring(101 + i) + s.suffix;
            UniqueBstr text(::SysAllocStringLen(name.data(), static_cast<UINT>(name.size())));
            check(db->AddTagName(text.get(), 0, s.use, page, &handle), "AddTagName");
        }
    }
    if (handle != 1200) throw std::runtime_error("the page did not take 1200 tags");
    UniqueBstr first;
    check(db->GetTag(1, page, first.put()), "GetTag");  // creates the handles, fills the cache
}

}  // namespace

ObjectMemory measureFullPageMemory(IClassFactory* factory, int objects) {
    auto make = [factory] {
        _DBInterface* db = nullptr;
        check(factory->CreateInstance(nullptr, IID__DBInterface, reinterpret_cast<void**>(&db)), "CreateInstance");
        try {
            openFullPage(db);
        } catch (...) {
            db->Release();
            throw;
        }
        return db;
    };
    _DBInterface* first = make();  // what the first page loads for all is not counted
    const double residentBefore = residentBytes(), heapBefore = double(comkit::busyHeapBytes());
    std::vector<_DBInterface*> live;
    try {
        for (int i = 0; i < objects; ++i) live.push_back(make());
    } catch (...) {
        for (_DBInterface* db : live) db->Release();
        first->Release();
        throw;
    }
    ObjectMemory memory{(residentBytes() - residentBefore) / objects, (double(comkit::busyHeapBytes()) - heapBefore) / objects};
    for (_DBInterface* db : live) db->Release();
    first->Release();
    return memory;
}

ObjectMemory measureObjectMemory(IClassFactory* factory, REFIID iid, int objects) {
    // One object first, so that what the first one loads for all (the type library, the
    // host library binding, the window class) is not counted.
    IUnknown* first = nullptr;
    if (FAILED(factory->CreateInstance(nullptr, iid, reinterpret_cast<void**>(&first))))
        throw std::runtime_error("CreateInstance failed");
    const double residentBefore = residentBytes(), heapBefore = double(comkit::busyHeapBytes());
    std::vector<IUnknown*> live;
    for (int i = 0; i < objects; ++i) {
        IUnknown* object = nullptr;
        if (FAILED(factory->CreateInstance(nullptr, iid, reinterpret_cast<void**>(&object)))) break;
        live.push_back(object);
    }
    ObjectMemory memory{(residentBytes() - residentBefore) / objects, (double(comkit::busyHeapBytes()) - heapBefore) / objects};
    const bool allMade = static_cast<int>(live.size()) == objects;
    for (IUnknown* object : live) object->Release();
    first->Release();
    if (!allMade) throw std::runtime_error("CreateInstance failed");
    return memory;
}

}  // namespace vantry::bench
