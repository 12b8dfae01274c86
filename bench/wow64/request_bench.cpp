// What a web server's request of a 50-tag page costs in this process, with the Vantry.dll of
// its own bitness: the object created by ProgID, a page connected, 50 tags registered and read,
// the page given back and the object released. Built for 32-bit and for 64-bit processes from
// this one source; bench/wow64/request-bench runs both in one WoW64 prefix and sets them side
// by side.
//
//   vantry_request_bench COUNT   prints "request: MEAN ms mean, MEDIAN ms median, FIRST ms first"
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Vantry_h.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kLoops = 10;  // five tags each
const char* const kPrefixes[] = {"FIC", "TIC", "LIC", "PIC"};
const char* const kFields[] = {"PV", "SP", "OP", "MODE", "DESC"};

struct Bstr {
    BSTR value;
    explicit Bstr(const std::wstring& text) : value(::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
    Bstr() : value(nullptr) {}
    ~Bstr() { ::SysFreeString(value); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
};

std::vector<std::wstring> pageTags() {
    std::vector<std::wstring> names;
    for (int loop = 0; loop < kLoops; ++loop) {
        for (const char* field : kFields) {
            std::string name = std::string(kPrefixes[loop % 4]) + std::to_string(101 + loop) + "." + field;
            names.emplace_back(name.begin(), name.end());
        }
    }
    return names;
}

// One request; false when an answer was not what the page expects.
bool request(const CLSID& clsid, const std::vector<std::wstring>& names) {
    _DBInterface* db = nullptr;
    if (FAILED(::CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID__DBInterface, reinterpret_cast<void**>(&db))))
        return false;
    bool ok = true;
    Bstr connect(L"plant=demo;loops=12;seed=1");
    short result = -1, page = -1;
    ok = ok && SUCCEEDED(db->DBConnect(connect.value, &result)) && result == 0;
    ok = ok && SUCCEEDED(db->NewPage(&page)) && page == 0;
    short handle = 0;
    for (const std::wstring& name : names) {
        Bstr tag(name);
        // The mode and the description are text tags, the rest real ones.
        const bool text = name.find(L".MODE") != std::wstring::npos || name.find(L".DESC") != std::wstring::npos;
        ok = ok && SUCCEEDED(db->AddTagName(tag.value, 0, text ? 1 : 2, page, &handle));
    }
    for (short h = 1; ok && h <= static_cast<short>(names.size()); ++h) {
        Bstr value;
        ok = SUCCEEDED(db->GetTag(h, page, &value.value)) && value.value && value.value[0] != L'%';
    }
    ok = ok && SUCCEEDED(db->PageDone(page, &result)) && result == 0;
    db->Release();
    return ok;
}

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    const int count = std::max(2, argc > 1 ? std::atoi(argv[1]) : 200);
    if (FAILED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
    CLSID clsid{};
    if (FAILED(::CLSIDFromProgID(L"Vantry.DBInterface", &clsid))) {
        std::printf("FAIL Vantry.DBInterface is not registered\n");
        return 1;
    }
    const std::vector<std::wstring> names = pageTags();
    std::vector<double> times;
    times.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const Clock::time_point start = Clock::now();
        if (!request(clsid, names)) {
            std::printf("FAIL request %d\n", i + 1);
            return 1;
        }
        times.push_back(msSince(start));
    }
    const double first = times.front();
    std::vector<double> rest(times.begin() + 1, times.end());
    std::sort(rest.begin(), rest.end());
    double sum = 0;
    for (double t : rest) sum += t;
    std::printf("request: %.3f ms mean, %.3f ms median, %.1f ms first (%d requests of 50 tags, %d-bit)\n",
                sum / static_cast<double>(rest.size()), rest[rest.size() / 2], first, count, static_cast<int>(sizeof(void*) * 8));
    ::CoUninitialize();
    return 0;
}
