// A worker for the VantryStat suite: two objects on the simulated host, the first with a page
// in use and a Ready one, the second with a Ready page; then the first's pages given back (one
// done, one closed) and the second object ended. Each step is announced and awaited through
// named events (<name>-ready, <name>-next).
#include <windows.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "core/DBInterface.h"

namespace {

void step(const std::wstring& name) {
    HANDLE ready = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, (name + L"-ready").c_str());
    HANDLE next = ::OpenEventW(SYNCHRONIZE, FALSE, (name + L"-next").c_str());
    if (ready) ::SetEvent(ready);
    if (next) ::WaitForSingleObject(next, 120000);
    if (ready) ::CloseHandle(ready);
    if (next) ::CloseHandle(next);
}

std::unique_ptr<vantry::DBInterface> pageHolder() {
    auto db = std::make_unique<vantry::DBInterface>();
    db->DBConnect(vantry::ascii("plant=demo;loops=4"));
    if (db->NewPage() < 0) throw std::runtime_error("no page");
    return db;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) return 2;
    const std::wstring name = argv[1];
    try {
        auto first = pageHolder();
        if (first->AddTagName(vantry::ascii("FIC101.PV"), 0, 2, 0) != 1 ||
            first->GetTag(1, 0)[0] == u'%' || first->NewPage() != 1)
            throw std::runtime_error("no page in use");
        auto second = pageHolder();
        step(name);  // two objects, three pages (one in use), three nodes
        first->PageDone(0);
        first->DBClose(1);
        second.reset();
        step(name);  // one object, a Ready page and a Closed one, one node
    } catch (const std::exception&) {
        return 1;
    }
    return 0;
}
