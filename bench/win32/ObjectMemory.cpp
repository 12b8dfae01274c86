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

using win32::ComPtr;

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

// The growth per object over `objects` live ones from `make`, after one made first: what the
// first one loads for all (the type library, the host library binding, the window class) is
// not counted. Every object goes on the way out, measured or thrown.
template <typename Make>
ObjectMemory measureLive(int objects, Make make) {
    const auto first = make();
    const double residentBefore = residentBytes(), heapBefore = double(comkit::busyHeapBytes());
    std::vector<decltype(make())> live;
    for (int i = 0; i < objects; ++i) live.push_back(make());
    return ObjectMemory{(residentBytes() - residentBefore) / objects,
                        (double(comkit::busyHeapBytes()) - heapBefore) / objects};
}

}  // namespace

ObjectMemory measureFullPageMemory(IClassFactory* factory, int objects) {
    return measureLive(objects, [factory] {
        ComPtr<_DBInterface> db;
        check(factory->CreateInstance(nullptr, IID__DBInterface, db.put_void()), "CreateInstance");
        openFullPage(db.get());
        return db;
    });
}

ObjectMemory measureObjectMemory(IClassFactory* factory, REFIID iid, int objects) {
    return measureLive(objects, [factory, &iid] {
        ComPtr<IUnknown> object;
        check(factory->CreateInstance(nullptr, iid, object.put_void()), "CreateInstance");
        return object;
    });
}

}  // namespace vantry::bench
