/*
 * Times what a COM client pays for calls to a _DBInterface object: through the vtable, through
 * IDispatch with a known DISPID, and through IDispatch with a name lookup before each call.
 * measureMemberCosts opens a page with one real and one text tag, reads both so that later reads
 * are cached, and hands each member to measure, which compares the answers before it times the
 * ways. measureFetchedReads works on an object of its own and times the first read of values that
 * a fetch has just brought. Failed checks throw, so a broken run returns no figures.
 */
#include "MemberCosts.h"

#include <windows.h>
#include <oleauto.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "BenchCheck.h"
#include "CallTimer.h"
#include "ComClientKit.h"
#include "platform/win32/WinHandles.h"

namespace vantry::bench {
namespace {

using win32::ComPtr;
using win32::UniqueBstr;
using win32::UniqueVariant;

// Gives results of different call ways one form that can be compared. A short becomes decimal
// text, as std::to_wstring makes it on the vtable side; a type not expected here becomes its
// number, so an empty result reads "<vt 0>" and fails the comparison instead of passing as a
// value.
std::wstring shown(const VARIANT& v) {
    if (V_VT(&v) == VT_BSTR) return comkit::text(V_BSTR(&v));
    if (V_VT(&v) == VT_I2) return std::to_wstring(V_I2(&v));
    return L"<vt " + std::to_wstring(V_VT(&v)) + L">";
}

// IDispatch::Invoke as a script engine makes it: method or property get, an EXCEPINFO and an
// argErr to fill, the result freed afterwards. Written out here for the timed calls only, so
// that they cost what a script engine's do and no more.
class Invoker {
public:
    // Takes the arguments in reading order and stores them reversed, because DISPPARAMS wants the
    // last one first: GetTag(handle, page) is passed as page, handle.
    Invoker(IDispatch* object, const wchar_t* name, std::vector<VARIANT> args)
        : object_(object), name_(name), reversed_(args.rbegin(), args.rend()) {
        // params_ points into reversed_, so the vector must not change after this, and a copied
        // Invoker would still point at the arguments of the first one.
        params_ = DISPPARAMS{reversed_.empty() ? nullptr : reversed_.data(), nullptr,
                             static_cast<UINT>(reversed_.size()), 0};
        check(comkit::dispidOf(object_, name_, &id_), "GetIDsOfNames");
    }
    // The same result_ serves every call, so it is cleared each time; that frees a returned
    // string, just as the vtable calls free theirs. byId and byName drop the HRESULT, since answer
    // has already shown that the call works.
    HRESULT invoke(DISPID id) {
        const HRESULT hr = object_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD | DISPATCH_PROPERTYGET,
                                           &params_, &result_, &exception_, &argErr_);
        ::VariantClear(&result_);
        return hr;
    }
    void byId() { invoke(id_); }
    void byName() {
        DISPID id = DISPID_UNKNOWN;
        comkit::dispidOf(object_, name_, &id);
        invoke(id);
    }
    // The result of one call by id and one by name, which must agree.
    std::wstring answer() {
        std::wstring texts[2];
        for (int way = 0; way < 2; ++way) {
            DISPID id = id_;
            if (way == 1) check(comkit::dispidOf(object_, name_, &id), "GetIDsOfNames");
            UniqueVariant result;
            check(comkit::invokeReversed(object_, id, reversed_, result.put()), "Invoke");
            texts[way] = shown(*result.get());
        }
        if (texts[0] != texts[1]) throw std::runtime_error("by id and by name disagree");
        return texts[0];
    }

private:
    // Held without a reference of its own, like name_ and whatever by-ref arguments point at: the
    // caller must keep all of them alive while the Invoker is in use.
    IDispatch* object_;
    const wchar_t* name_;
    std::vector<VARIANT> reversed_;
    DISPPARAMS params_{};
    DISPID id_ = DISPID_UNKNOWN;
    VARIANT result_{};
    EXCEPINFO exception_{};
    UINT argErr_ = 0;
};

// Times one member three ways, after checking that the three give the same answer.
template <typename VtableCall, typename VtableAnswer>
MemberCost measure(IDispatch* object, const char* label, const wchar_t* name, std::vector<VARIANT> args,
                   VtableCall vtable, VtableAnswer vtableAnswer) {
    Invoker invoker(object, name, std::move(args));
    if (invoker.answer() != vtableAnswer()) throw std::runtime_error(std::string(label) + ": the ways disagree");
    auto byId = [&] { invoker.byId(); };
    auto byName = [&] { invoker.byName(); };
    // Five rounds of at least 60 ms for each of three ways, so a member takes about a second or
    // more, unless a round reaches the cap on its calls first. The figures come back in the order
    // of the arguments: vtable, by id, by name.
    const auto ns = bestNsPerCall(5, 60.0, vtable, byId, byName);
    return MemberCost{label, ns[0], ns[1], ns[2]};
}

}  // namespace

std::vector<MemberCost> measureMemberCosts(_DBInterface* db) {
    ComPtr<IDispatch> dispatch;
    check(db->QueryInterface(IID_IDispatch, dispatch.put_void()), "QueryInterface");

    short status = -1, page = -1, real = 0, text = 0;
    UniqueBstr connect(::SysAllocString(L"plant=demo;loops=4"));
    check(db->DBConnect(connect.get(), &status), "DBConnect");
    check(db->NewPage(&page), "NewPage");
    UniqueBstr pv(::SysAllocString(L"FIC101.PV")), mode(::SysAllocString(L"FIC101.MODE"));
    check(db->AddTagName(pv.get(), 0, 2, page, &real), "AddTagName");
    check(db->AddTagName(mode.get(), 0, 1, page, &text), "AddTagName");
    // The first tags of a fresh page get handles 1 and 2, in the order they were added; other
    // numbers mean that the page or its tags were refused.
    if (real != 1 || text != 2) throw std::runtime_error("the page did not open on the simulated host");
    // These reads bring both values into the cache, so the GetTag timings below do not include a
    // fetch.
    for (short handle : {real, text}) {
        UniqueBstr first;
        check(db->GetTag(handle, page, first.put()), "GetTag");
    }

    // Each vtable call does what a client must: the call, and freeing its result.
    auto stringOf = [](const auto& call) {
        BSTR s = nullptr;
        check(call(&s), "vtable call");
        std::wstring t = comkit::text(s);
        ::SysFreeString(s);
        return t;
    };
    // A copy, so that page keeps the right index and the check at the end can tell whether a
    // by-ref call has written to its argument.
    short pageVariable = page;
    VARIANT pageInVariable;
    V_VT(&pageInVariable) = VT_I2;
    V_I2(&pageInVariable) = page;

    std::vector<MemberCost> costs;
    costs.push_back(measure(
        dispatch.get(), "Test", L"Test", {},
        [&] {
            BSTR r = nullptr;
            db->Test(&r);
            ::SysFreeString(r);
        },
        [&] { return stringOf([&](BSTR* r) { return db->Test(r); }); }));
    costs.push_back(measure(
        dispatch.get(), "CSLen", L"CSLen", {},
        [&] {
            short r = 0;
            db->CSLen(&r);
        },
        [&] {
            short r = 0;
            check(db->CSLen(&r), "CSLen");
            return std::to_wstring(r);
        }));
    for (short handle : {text, real}) {
        costs.push_back(measure(
            dispatch.get(), handle == text ? "GetTag, cached text" : "GetTag, cached real", L"GetTag",
            {comkit::shortArg(handle), comkit::shortArg(page)},
            [&, handle] {
                BSTR r = nullptr;
                db->GetTag(handle, page, &r);
                ::SysFreeString(r);
            },
            [&, handle] { return stringOf([&](BSTR* r) { return db->GetTag(handle, page, r); }); }));
    }
    // The page index by reference, as a short and as a script's variable: the vtable call is
    // the same for both.
    const struct {
        const char* label;
        VARIANT arg;
    } pageForms[] = {{"HandleCnt, by-ref short", comkit::byRefShortArg(&pageVariable)},
                     {"HandleCnt, script variable", comkit::refVariantArg(&pageInVariable)}};
    for (const auto& form : pageForms) {
        costs.push_back(measure(
            dispatch.get(), form.label, L"HandleCnt", {form.arg},
            [&] {
                short r = 0;
                db->get_HandleCnt(&pageVariable, &r);
            },
            [&] {
                short r = 0;
                check(db->get_HandleCnt(&pageVariable, &r), "HandleCnt");
                return std::to_wstring(r);
            }));
    }
    // Checked once after both forms were timed: a changed index would have sent the later calls to
    // another page.
    if (pageVariable != page || V_VT(&pageInVariable) != VT_I2 || V_I2(&pageInVariable) != page)
        throw std::runtime_error("HandleCnt changed its by-ref page index");
    return costs;
}

FetchedReads measureFetchedReads(IClassFactory* factory) {
    ComPtr<_DBInterface> db;
    check(factory->CreateInstance(nullptr, IID__DBInterface, db.put_void()), "CreateInstance");
    short status = -1;
    UniqueBstr connect(::SysAllocString(L"plant=demo;loops=40"));
    check(db->DBConnect(connect.get(), &status), "DBConnect");
    const wchar_t* const kinds[] = {L"FIC", L"TIC", L"LIC", L"PIC"};
    constexpr int kLoops = 40;
    // Each kind has two fields per loop, so a round registers 2 * 40 = 80 tags, all real or all
    // text.
    constexpr short kTags = 2 * kLoops;
    std::vector<UniqueBstr> names[2];  // the loops' PV and SP (real), their MODE and DESC (text)
    const wchar_t* const fields[2][2] = {{L"PV", L"SP"}, {L"MODE", L"DESC"}};
    for (int kind = 0; kind < 2; ++kind)
        for (int loop = 0; loop < kLoops; ++loop)
            for (const wchar_t* field : fields[kind]) {
                // Loop 5 gives kinds[1] and number 106, so its first real name is TIC106.PV.
                const std::wstring name = kinds[loop % 4] + std::to_wstring(101 + loop) + L"." + field;
                names[kind].emplace_back(::SysAllocString(name.c_str()));
            }
    // One round: a page given back and taken again, its tags registered, the first read making
    // their handles and fetching every value, then the other reads timed, each making its
    // text from the value the fetch brought.
    short page = -1;
    // Taken before the first round because every round begins by giving the page back.
    check(db->NewPage(&page), "NewPage");
    auto round = [&](int kind) {
        short done = 0;
        check(db->PageDone(page, &done), "PageDone");
        check(db->NewPage(&page), "NewPage");
        for (const UniqueBstr& name : names[kind]) {
            short handle = 0;
            check(db->AddTagName(name.get(), 0, kind == 0 ? 2 : 1, page, &handle), "AddTagName");
            if (handle <= 0) throw std::runtime_error("a tag of the fetched reads was refused");
        }
        // A null string or one that starts with % counts as a failed read and ends the
        // measurement. This check and the freeing are part of the timed cost.
        auto read = [&](short handle) {
            BSTR r = nullptr;
            db->GetTag(handle, page, &r);
            if (!r || r[0] == L'%') throw std::runtime_error("a fetched read failed");
            ::SysFreeString(r);
        };
        // Left out of the timing, since this read pays for the host calls of the whole page. The
        // clock then covers handles 2 to 80, which is why the sum is divided by 79.
        read(1);
        const double start = nowNs();
        for (short handle = 2; handle <= kTags; ++handle) read(handle);
        return (nowNs() - start) / (kTags - 1);
    };
    double best[2] = {1e18, 1e18};
    // A value can be read for the first time only once per fetch, so the reads cannot simply be
    // repeated; 200 short rounds give the minimum its samples instead. Real and text rounds
    // alternate, so both meet the same state of the machine.
    for (int r = 0; r < 200; ++r)
        for (int kind = 0; kind < 2; ++kind) best[kind] = std::min(best[kind], round(kind));
    return {best[0], best[1]};
}

}  // namespace vantry::bench
