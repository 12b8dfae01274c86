// One member call of Vantry.dll's DBInterface, three ways a client makes it: the virtual
// table (a C++ client), IDispatch::Invoke with a dispatch id looked up once (a script engine
// that caches ids), and by name, GetIDsOfNames then Invoke on every call (a late-bound
// script). Prints ns per call for each and the ratios to the virtual table.
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "CallTimer.h"
#include "ComClientKit.h"
#include "LoadedModules.h"
#include "Vantry_h.h"
#include "platform/win32/WinHandles.h"

namespace vantry::bench {
namespace {

using win32::ComPtr;
using win32::UniqueBstr;
using win32::UniqueVariant;

using comkit::byRefShortArg;
using comkit::shortArg;
using comkit::text;

void check(HRESULT hr, const char* what) {
    if (FAILED(hr)) throw std::runtime_error(std::string(what) + " failed");
}

std::wstring shown(const VARIANT& value) {
    if (V_VT(&value) == VT_BSTR) return text(V_BSTR(&value));
    if (V_VT(&value) == VT_I2) return std::to_wstring(V_I2(&value));
    return L"<vt " + std::to_wstring(V_VT(&value)) + L">";
}

// One member and the three ways of calling it. Each way gives the call's result as text, so
// that the three can be checked against each other before they are timed.
struct Row {
    const char* label;
    const wchar_t* name;
    std::vector<VARIANT> args;  // in parameter order
    std::function<std::wstring()> vtable;
};

class Caller {
public:
    explicit Caller(IDispatch* object) : object_(object) {}

    std::wstring byId(DISPID id, std::vector<VARIANT>& reversedArgs) {
        check(comkit::invokeReversed(object_, id, reversedArgs, result_.put()), "Invoke");
        return shown(*result_.get());
    }
    DISPID idOf(const wchar_t* name) {
        DISPID id = DISPID_UNKNOWN;
        check(comkit::dispidOf(object_, name, &id), "GetIDsOfNames");
        return id;
    }
    std::wstring byName(const wchar_t* name, std::vector<VARIANT>& reversedArgs) {
        return byId(idOf(name), reversedArgs);
    }

private:
    IDispatch* object_;
    UniqueVariant result_;
};

int run() {
    comkit::SimulatedHost host(HOSTLINK_DLL_PATH);  // first: Vantry.dll then finds it by name
    comkit::VantryDll vantry(VANTRY_DLL_PATH);

    ComPtr<IClassFactory> factory;
    check(vantry.getClassObject(CLSID_DBInterface, IID_IClassFactory, factory.put_void()), "DllGetClassObject");
    ComPtr<_DBInterface> db;
    check(factory->CreateInstance(nullptr, IID__DBInterface, db.put_void()), "CreateInstance");
    ComPtr<IDispatch> dispatch = db.try_query<IDispatch>(IID_IDispatch);

    // A page on the simulator with one real and one text tag, each read once so that the
    // timed reads come from the cache.
    short status = -1, page = -1, real = 0, ascii = 0;
    UniqueBstr connect(::SysAllocString(L"plant=demo;loops=4"));
    check(db->DBConnect(connect.get(), &status), "DBConnect");
    check(db->NewPage(&page), "NewPage");
    UniqueBstr pv(::SysAllocString(L"FIC101.PV")), mode(::SysAllocString(L"FIC101.MODE"));
    check(db->AddTagName(pv.get(), 0, 2, page, &real), "AddTagName");
    check(db->AddTagName(mode.get(), 0, 1, page, &ascii), "AddTagName");
    if (page != 0 || real != 1 || ascii != 2) throw std::runtime_error("the page did not open on the simulator");
    for (short handle : {real, ascii}) {
        UniqueBstr first;
        check(db->GetTag(handle, page, first.put()), "GetTag");
    }

    short pageVariable = page;
    std::vector<Row> rows;
    rows.push_back({"Test", L"Test", {}, [&] {
                        UniqueBstr r;
                        check(db->Test(r.put()), "Test");
                        return text(r.get());
                    }});
    rows.push_back({"CSLen", L"CSLen", {}, [&] {
                        short r = 0;
                        check(db->CSLen(&r), "CSLen");
                        return std::to_wstring(r);
                    }});
    rows.push_back({"GetTag, cached text", L"GetTag", {shortArg(ascii), shortArg(page)}, [&] {
                        UniqueBstr r;
                        check(db->GetTag(ascii, page, r.put()), "GetTag");
                        return text(r.get());
                    }});
    rows.push_back({"GetTag, cached real", L"GetTag", {shortArg(real), shortArg(page)}, [&] {
                        UniqueBstr r;
                        check(db->GetTag(real, page, r.put()), "GetTag");
                        return text(r.get());
                    }});
    rows.push_back({"HandleCnt, by-ref short", L"HandleCnt", {byRefShortArg(&pageVariable)}, [&] {
                        short r = 0;
                        check(db->get_HandleCnt(&pageVariable, &r), "HandleCnt");
                        return std::to_wstring(r);
                    }});

    const char* const readEntries[] = {"hchcrea", "hcgetas", "hcgetre"};
    auto hostReads = [&] {
        long total = 0;
        for (const char* name : readEntries) total += host.callCount(name);
        return total;
    };
    const long readsBefore = hostReads();

    std::printf("\nVantry.dll member calls from a C++ client under Wine (ns per call, best of 5 rounds)\n");
    std::printf("%-26s %10s %10s %10s %16s %15s\n", "member", "vtable", "dispatch", "by name", "dispatch/vtable",
                "by-name/vtable");
    Caller caller(dispatch.get());
    double dispatchRatioSum = 0, nameRatioSum = 0;
    for (Row& row : rows) {
        std::vector<VARIANT> reversed(row.args.rbegin(), row.args.rend());
        const DISPID id = caller.idOf(row.name);
        const std::wstring expected = row.vtable();
        if (caller.byId(id, reversed) != expected || caller.byName(row.name, reversed) != expected)
            throw std::runtime_error(std::string(row.label) + ": the three ways disagree");

        const double vtable = bestNsPerCall([&] { row.vtable(); });
        const double byId = bestNsPerCall([&] { caller.byId(id, reversed); });
        const double byName = bestNsPerCall([&] { caller.byName(row.name, reversed); });
        std::printf("%-26s %10.1f %10.1f %10.1f %16.1f %15.1f\n", row.label, vtable, byId, byName, byId / vtable,
                    byName / vtable);
        dispatchRatioSum += byId / vtable;
        nameRatioSum += byName / vtable;
    }
    const double n = static_cast<double>(rows.size());
    std::printf("%-26s %10s %10s %10s %16.1f %15.1f\n", "mean ratio", "", "", "", dispatchRatioSum / n,
                nameRatioSum / n);
    std::printf("host read calls during the timed cached reads: %ld\n", hostReads() - readsBefore);
    if (pageVariable != page) throw std::runtime_error("HandleCnt changed its by-ref page index");
    return 0;
}

}  // namespace
}  // namespace vantry::bench

int main() {
    vantry::comkit::ApartmentScope apartment;
    if (!apartment.ok()) return 2;
    try {
        return vantry::bench::run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vantry_com_bench: %s\n", e.what());
        return 1;
    }
}
