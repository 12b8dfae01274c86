/*
 * Drives page requests at the DBInterface component from pools of threads and times them by
 * ProgID, through a class factory held by each thread, and as bare calls on the host library.
 * runThreads runs an uncounted warm-up and then gives each thread its own Timing, so the loops
 * share just the stop flag and read-only text, and callers add up the timings after the join.
 * serveRequests creates an object, hands it to pageWork and releases it, while hostRequests
 * repeats hostRequest over entry points looked up beforehand. Smaller loops measure heap blocks,
 * strings and activations, and the marker functions run a fixed count on the calling thread.
 */
#include "WebServerLoad.h"

#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "CallTimer.h"
#include "ComClientKit.h"
#include "LoadedModules.h"
#include "hostlink/hostlink.h"
#include "platform/win32/WinHandles.h"

namespace vantry::bench {
namespace {

using win32::ComPtr;
using win32::UniqueBstr;
using win32::UniqueVariant;

constexpr wchar_t kConnect[] = L"plant=demo;loops=40;seed=3";
constexpr int kLoops = 10;  // five tags each: 50 tags a request
constexpr int kTags = kLoops * 5;
// pageWork writes tag index w * 5 + 1 and hostRequest handle w * 5 + 2 for each w below this, so
// it must not exceed kLoops or the index runs past the values read.
constexpr int kWrites = 2;

const wchar_t* const kKinds[] = {L"FIC", L"TIC", L"LIC", L"PIC"};
const wchar_t* const kFields[] = {L"PV", L"SP", L"OP", L"MODE", L"DESC"};

// Tags run loop by loop: tag 0 is FIC101.PV, tag 7 is field 2 of loop 1 and so TIC102.OP, and tag
// 49, the last, is TIC110.DESC.
std::wstring tagName(int tag) {
    const int loop = tag / 5;
    return std::wstring(kKinds[loop % 4]) + std::to_wstring(101 + loop) + L"." + kFields[tag % 5];
}
// Gives 2 for PV, SP and OP and 1 for MODE and DESC, by their place in kFields. hostRequest sorts
// handles by this value, reading those of use 1 as text and the others as reals, which makes 20
// text and 30 real handles.
short tagUse(int tag) { return tag % 5 < 3 ? 2 : 1; }

// What every thread's requests share, made once: the names as BSTRs for the objects and in
// the code page for the host library (a request that made them would measure the heap).
struct RequestText {
    UniqueBstr connect = comkit::bstr(kConnect);
    std::vector<UniqueBstr> names;
    std::string narrowConnect;
    std::vector<std::string> narrowNames;
    // Each wide character is cut to one char here and in narrowNames, which keeps the text intact
    // only because the connect string and the names are plain ASCII.
    RequestText() : narrowConnect(kConnect, kConnect + std::wcslen(kConnect)) {
        for (int t = 0; t < kTags; ++t) {
            const std::wstring name = tagName(t);
            names.push_back(comkit::bstr(name));
            narrowNames.emplace_back(name.begin(), name.end());
        }
    }
};

enum Member { DBConnect, NewPage, AddTagName, GetTag, PutTag, NextUpdateNoWait, PageDone, kMembers };
const wchar_t* const kMemberNames[kMembers] = {L"DBConnect", L"NewPage",          L"AddTagName", L"GetTag",
                                               L"PutTag",    L"NextUpdateNoWait", L"PageDone"};

// One thread's sums, written by that thread alone and added up after it is joined. releaseNs is
// also contained in activationNs, and loops that serve no pages count their own unit in requests,
// such as heap blocks or strings.
struct Timing {
    double activationNs = 0, releaseNs = 0, totalNs = 0, getTagNs = 0;
    long requests = 0, failures = 0;
};

// One request as a page script makes it, through IDispatch; false on any failed HRESULT or
// an answer that is not the clean one.
bool pageWork(IDispatch* object, const RequestText& text, double& getTagNs) {
    DISPID ids[kMembers];
    for (int m = 0; m < kMembers; ++m)
        if (FAILED(comkit::dispidOf(object, kMemberNames[m], &ids[m]))) return false;
    // The arguments in a stack array, as a script engine passes them: a harness that
    // allocated for each call would queue its threads on the heap's lock, as the calls'
    // own allocations do, and charge that to the component.
    auto call = [&](Member m, std::initializer_list<VARIANT> reversed, VARIANT* result) {
        // Four is the most a call here passes (AddTagName); a longer list would overrun the array.
        // The VARIANTs are copied as plain structures, so their strings still belong to the caller
        // and are not cleared after the call.
        VARIANT args[4];
        UINT count = 0;
        for (const VARIANT& arg : reversed) args[count++] = arg;
        // DISPPARAMS takes arguments last first, which is why the calls below list the page number
        // ahead of the others.
        DISPPARAMS params{count ? args : nullptr, nullptr, count, 0};
        EXCEPINFO info{};
        UINT badArg = 0;
        const HRESULT hr = object->Invoke(ids[m], IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD | DISPATCH_PROPERTYGET,
                                          &params, result, &info, &badArg);
        // A server may leave the error strings to be filled in on demand, so this comes before the
        // frees, which then release what it made. Where info is still zeroed, freeing null strings
        // does nothing.
        if (info.pfnDeferredFillIn) info.pfnDeferredFillIn(&info);
        ::SysFreeString(info.bstrDescription);
        ::SysFreeString(info.bstrSource);
        ::SysFreeString(info.bstrHelpFile);
        return SUCCEEDED(hr);
    };
    UniqueVariant connected, page;
    if (!call(DBConnect, {comkit::stringArg(text.connect.get())}, connected.get())) return false;
    if (!call(NewPage, {}, page.get()) || V_VT(page.get()) != VT_I2 || V_I2(page.get()) < 0) return false;
    const short p = V_I2(page.get());
    for (int t = 0; t < kTags; ++t) {
        UniqueVariant handle;
        // A new page must number its tags from 1 in the order they are added, so index 0 has to
        // get handle 1 and index 49 handle 50. GetTag and PutTag below address tags by that number
        // without keeping the handles.
        if (!call(AddTagName,
                  {comkit::shortArg(p), comkit::shortArg(tagUse(t)), comkit::shortArg(0),
                   comkit::stringArg(text.names[static_cast<size_t>(t)].get())},
                  handle.get()) ||
            V_VT(handle.get()) != VT_I2 || V_I2(handle.get()) != t + 1)
            return false;
    }
    // All answers are kept until the function returns: PutTag sends two of them back, and freeing
    // them falls outside the GetTag time, though still inside the whole request's.
    UniqueVariant values[kTags];
    const double reading = nowNs();
    for (int t = 0; t < kTags; ++t) {
        if (!call(GetTag, {comkit::shortArg(p), comkit::shortArg(static_cast<short>(t + 1))}, values[t].get()) ||
            V_VT(values[t].get()) != VT_BSTR)
            return false;
        const BSTR value = V_BSTR(values[t].get());
        // The length is tested first because an empty BSTR may be a null pointer, which value[0]
        // would read through. An empty text is accepted; one that starts with a percent sign
        // counts as a failed read.
        if (::SysStringLen(value) > 0 && value[0] == L'%') return false;
    }
    getTagNs += nowNs() - reading;
    for (int w = 0; w < kWrites; ++w) {  // a set point written back as read
        const int sp = w * 5 + 1;
        UniqueVariant reply;
        if (!call(PutTag,
                  {comkit::shortArg(p), comkit::shortArg(static_cast<short>(sp + 1)),
                   comkit::stringArg(V_BSTR(values[sp].get()))},
                  reply.get()) ||
            V_VT(reply.get()) != VT_BSTR)
            return false;
    }
    UniqueVariant update, done;
    if (!call(NextUpdateNoWait, {comkit::shortArg(p)}, update.get())) return false;
    if (!call(PageDone, {comkit::shortArg(p)}, done.get()) || V_I2(done.get()) < 0) return false;
    return true;
}

// `heldFactory`: the thread gets the class factory once and makes every object through it,
// leaving out the COM runtime's registry lookups of each activation.
void serveRequests(const RequestText& text, bool heldFactory, const std::atomic<bool>& stop, Timing& timing) {
    // Opened on the worker's own thread, since a COM apartment belongs to a thread, and declared
    // ahead of the factory so that the factory is released before the apartment closes.
    comkit::ApartmentScope apartment;
    CLSID clsid{};
    ComPtr<IClassFactory> factory;
    if (!apartment.ok() || FAILED(::CLSIDFromProgID(L"Vantry.DBInterface", &clsid)) ||
        (heldFactory && FAILED(::CoGetClassObject(clsid, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                                  factory.put_void())))) {
        ++timing.failures;
        return;
    }
    while (!stop.load(std::memory_order_relaxed)) {
        const double start = nowNs();
        ComPtr<IDispatch> object;
        const HRESULT made =
            heldFactory ? factory->CreateInstance(nullptr, IID_IDispatch, object.put_void())
                        : (SUCCEEDED(::CLSIDFromProgID(L"Vantry.DBInterface", &clsid))
                               ? ::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, object.put_void())
                               : E_FAIL);
        if (FAILED(made)) {
            // A failed activation adds no time and no request, so the means cover only requests
            // that got an object, while a request whose page work fails is counted in both.
            ++timing.failures;
            continue;
        }
        const double created = nowNs();
        if (!pageWork(object.get(), text, timing.getTagNs)) ++timing.failures;
        const double worked = nowNs();
        // Released by hand so that the object's destruction falls between the two clock readings.
        object.reset();
        const double released = nowNs();
        // A request that takes 200 us to create, 500 us to work and 50 us to release adds 250 to
        // activation, 50 to release and 750 to the total.
        timing.activationNs += (created - start) + (released - worked);
        timing.releaseNs += released - worked;
        timing.totalNs += released - start;
        ++timing.requests;
    }
}

// The host calls of one request, straight on the simulated library: the node taken and
// connected, 50 names resolved, their handles made and fetched, two writes, one update
// poll, the handles given back and the node ended.
struct HostEntries {
    decltype(::GetNodeNdx)* getNode;
    decltype(::hciintr)* connect;
    decltype(::hchdele)* deleteHandles;
    decltype(::hctintr)* end;
    decltype(::hcnm2id)* resolve;
    decltype(::hchcrea)* create;
    decltype(::hcgetas)* getText;
    decltype(::hcgetre)* getReal;
    decltype(::hcputas)* put;
    decltype(::ClearWaitTime)* clearWaitTime;
    decltype(::quick_get_block)* quickBlock;
    decltype(::SetWaitTime)* setWaitTime;
    decltype(::WaitDone)* waitDone;
    decltype(::hcqupdt)* updates;
    decltype(::ClearWaitDone)* clearWaitDone;

    // The chain stops at the first export not found and the constructor throws, so an object that
    // exists has every pointer set. They stay valid only while the module is loaded, which the
    // caller must see to.
    explicit HostEntries(HMODULE m) {
        bool ok = comkit::findExport(m, "GetNodeNdx", getNode) && comkit::findExport(m, "hciintr", connect) &&
                  comkit::findExport(m, "hchdele", deleteHandles) && comkit::findExport(m, "hctintr", end) &&
                  comkit::findExport(m, "hcnm2id", resolve) && comkit::findExport(m, "hchcrea", create) &&
                  comkit::findExport(m, "hcgetas", getText) && comkit::findExport(m, "hcgetre", getReal) &&
                  comkit::findExport(m, "hcputas", put) && comkit::findExport(m, "ClearWaitTime", clearWaitTime) &&
                  comkit::findExport(m, "quick_get_block", quickBlock) &&
                  comkit::findExport(m, "SetWaitTime", setWaitTime) && comkit::findExport(m, "WaitDone", waitDone) &&
                  comkit::findExport(m, "hcqupdt", updates) && comkit::findExport(m, "ClearWaitDone", clearWaitDone);
        if (!ok) throw std::runtime_error("the simulated host lacks an entry point");
    }
};

bool hostRequest(const HostEntries& h, const RequestText& text) {
    const int16_t node = h.getNode();
    // No node was taken, so there is nothing to give back and an early return is allowed. After
    // this point a failure only clears ok, so that the node is still ended at the bottom.
    if (node <= 0) return false;
    char connect[64] = {};
    std::memcpy(connect, text.narrowConnect.data(), text.narrowConnect.size());
    int32_t mode = 81;
    char msg[256] = {};
    int16_t msgLen = 0;
    bool ok = h.connect(connect, static_cast<int32_t>(text.narrowConnect.size()), &mode, msg, &msgLen, node) == 0;
    int16_t none = 0;
    ok = ok && h.deleteHandles(&none, node) == 0;
    unsigned char ids[kTags][8];
    int16_t uses[kTags], extras[kTags] = {}, textHandles[kTags], realHandles[kTags];
    int16_t textCount = 0, realCount = 0;
    for (int t = 0; ok && t < kTags; ++t) {
        char name[81] = {};
        std::memcpy(name, text.narrowNames[static_cast<size_t>(t)].data(), text.narrowNames[static_cast<size_t>(t)].size());
        int16_t nameLen = static_cast<int16_t>(text.narrowNames[static_cast<size_t>(t)].size());
        ok = h.resolve(name, &nameLen, msg, &msgLen, ids[t], node) == 0;
        uses[t] = tagUse(t);
        (uses[t] == 1 ? textHandles[textCount++] : realHandles[realCount++]) = static_cast<int16_t>(t + 1);
    }
    int16_t detail = 0, count = kTags, problems = 0, statuses[kTags];
    char abc[8] = "ABCDEFG";
    int32_t abcLen = 7;
    ok = ok && h.create(&detail, &count, ids, uses, extras, abc, &abcLen, msg, &problems, statuses, node) == 0;
    int32_t bufSize = 600;
    char values[601];
    int16_t returned = 0, lengths[kTags];
    ok = ok && h.getText(&textCount, &bufSize, textHandles, statuses, &returned, values, lengths, node) == 0;
    double reals[kTags];
    ok = ok && h.getReal(&realCount, realHandles, reals, node) == 0;
    for (int w = 0; ok && w < kWrites; ++w) {
        int16_t handle = static_cast<int16_t>(w * 5 + 2), sub = 0, errLen = 0, replyLen = 0;
        char value[32] = "50", err[121], reply[121];
        int32_t valueLen = 2;
        h.put(&handle, &sub, value, &valueLen, err, &errLen, reply, &replyLen, node);
    }
    h.clearWaitTime(node);
    h.quickBlock(node);
    h.setWaitTime(node);
    if (h.waitDone(node) != 0) {
        int16_t most = 400, changed = 0, handles[400], scratch[400];
        h.updates(&most, &changed, handles, scratch, node);
        h.clearWaitDone(node);
    }
    int16_t all = kTags;
    h.deleteHandles(&all, node);
    h.deleteHandles(&none, node);
    // The node is ended first and ok tested second; the other way round, && would skip the call
    // after a failure and leave the node taken.
    return h.end(node) == 0 && ok;
}

void hostRequests(const HostEntries& entries, const RequestText& text, const std::atomic<bool>& stop,
                  Timing& timing) {
    while (!stop.load(std::memory_order_relaxed)) {
        const double start = nowNs();
        if (!hostRequest(entries, text)) ++timing.failures;
        timing.totalNs += nowNs() - start;
        ++timing.requests;
    }
}

// `threads` threads run `work` for `seconds` (after a short warm-up that is not counted).
template <typename Work>
std::vector<Timing> runThreads(int threads, double seconds, Work work) {
    // Sized before any thread starts: each thread holds a reference to its own element, which a
    // growing vector would move, and separate elements need no lock.
    std::vector<Timing> timings(static_cast<size_t>(threads));
    std::atomic<bool> stop{false};
    {
        std::vector<std::thread> pool;
        std::vector<Timing> warm(static_cast<size_t>(threads));
        // i is captured by value since the loop goes on changing it while the threads start. work
        // is one object shared by reference, so it must bear being called from all of them at
        // once.
        for (int i = 0; i < threads; ++i) pool.emplace_back([&, i] { work(stop, warm[static_cast<size_t>(i)]); });
        ::Sleep(300);
        stop = true;
        for (auto& t : pool) t.join();
    }
    stop = false;
    std::vector<std::thread> pool;
    for (int i = 0; i < threads; ++i) pool.emplace_back([&, i] { work(stop, timings[static_cast<size_t>(i)]); });
    ::Sleep(static_cast<DWORD>(seconds * 1000));
    stop = true;
    for (auto& t : pool) t.join();
    return timings;
}

}  // namespace

double heapBlocksPerSecond(int threads, double seconds) {
    long blocks = 0;
    for (const Timing& t : runThreads(threads, seconds, [](const std::atomic<bool>& stop, Timing& timing) {
             while (!stop.load(std::memory_order_relaxed)) {
                 for (int i = 0; i < 100; ++i) {
                     void* block = std::malloc(64);
                     // The volatile write keeps the compiler from dropping a block that is
                     // allocated and freed unused.
                     static_cast<volatile char*>(block)[0] = 1;
                     std::free(block);
                 }
                 timing.requests += 100;
             }
         }))
        blocks += t.requests;
    return blocks / seconds;
}

double bstrsPerSecond(int threads, double seconds) {
    long strings = 0;
    for (const Timing& t : runThreads(threads, seconds, [](const std::atomic<bool>& stop, Timing& timing) {
             while (!stop.load(std::memory_order_relaxed)) {
                 for (int i = 0; i < 100; ++i) ::SysFreeString(::SysAllocStringLen(L"123.456789", 10));
                 timing.requests += 100;
             }
         }))
        strings += t.requests;
    return strings / seconds;
}

double activationsPerSecond(int threads, double seconds, const wchar_t* progId) {
    long activations = 0, failures = 0;
    for (const Timing& t : runThreads(threads, seconds, [&](const std::atomic<bool>& stop, Timing& timing) {
             comkit::ApartmentScope apartment;
             while (!stop.load(std::memory_order_relaxed)) {
                 CLSID clsid{};
                 ComPtr<IDispatch> object;
                 if (!apartment.ok() || FAILED(::CLSIDFromProgID(progId, &clsid)) ||
                     FAILED(::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, object.put_void())))
                     ++timing.failures;
                 ++timing.requests;
             }
         })) {
        activations += t.requests;
        failures += t.failures;
    }
    // A failed activation may return much sooner than a good one, so a rate that includes some is
    // refused rather than reported.
    if (failures) throw std::runtime_error("activations failed");
    return activations / seconds;
}

ActivationParts measureActivationParts(const wchar_t* progId) {
    CLSID clsid{};
    auto findClass = [&] { ::CLSIDFromProgID(progId, &clsid); };
    findClass();
    auto classObject = [&] {
        ComPtr<IClassFactory> factory;
        ::CoGetClassObject(clsid, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, factory.put_void());
    };
    // Kept for the whole measurement so that component times only CreateInstance and Release,
    // without a class object lookup each time.
    ComPtr<IClassFactory> held;
    ::CoGetClassObject(clsid, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, held.put_void());
    auto component = [&] {
        ComPtr<IDispatch> object;
        if (held) held->CreateInstance(nullptr, IID_IDispatch, object.put_void());
    };
    auto request = [&] {
        CLSID found{};
        ComPtr<IDispatch> object;
        if (SUCCEEDED(::CLSIDFromProgID(progId, &found)))
            ::CoCreateInstance(found, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, object.put_void());
    };
    const auto ns = bestNsPerCall(5, 30.0, findClass, classObject, component, request);
    return {ns[0] / 1e3, ns[1] / 1e3, ns[2] / 1e3, ns[3] / 1e3};
}

void activateBetweenMarkers(const wchar_t* progId, int count) {
    auto marker = [](const wchar_t* name) {
        // The event need not exist: the attempt to open it is itself the mark in the trace. If one
        // does exist, its handle is closed at once.
        if (HANDLE event = ::OpenEventW(SYNCHRONIZE, FALSE, name)) ::CloseHandle(event);
    };
    marker(L"vantry-activations-begin");
    for (int i = 0; i < count; ++i) {
        CLSID clsid{};
        ComPtr<IDispatch> object;
        if (FAILED(::CLSIDFromProgID(progId, &clsid)) ||
            FAILED(::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, object.put_void())))
            throw std::runtime_error("an activation failed");
    }
    marker(L"vantry-activations-end");
}

void requestsBetweenMarkers(int count, bool heldFactory) {
    const RequestText text;
    auto marker = [](const wchar_t* name) {
        if (HANDLE event = ::OpenEventW(SYNCHRONIZE, FALSE, name)) ::CloseHandle(event);
    };
    CLSID clsid{};
    ComPtr<IClassFactory> factory;
    if (FAILED(::CLSIDFromProgID(L"Vantry.DBInterface", &clsid)) ||
        FAILED(::CoGetClassObject(clsid, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, factory.put_void())))
        throw std::runtime_error("no class factory");
    auto one = [&] {
        ComPtr<IDispatch> object;
        const HRESULT made =
            heldFactory ? factory->CreateInstance(nullptr, IID_IDispatch, object.put_void())
                        : (SUCCEEDED(::CLSIDFromProgID(L"Vantry.DBInterface", &clsid))
                               ? ::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, object.put_void())
                               : E_FAIL);
        double getTagNs = 0;
        if (FAILED(made) || !pageWork(object.get(), text, getTagNs)) throw std::runtime_error("a request failed");
    };
    // One request runs ahead of the first marker, so that what only the first use loads stays out
    // of the marked stretch.
    one();
    marker(L"vantry-requests-begin");
    for (int i = 0; i < count; ++i) one();
    marker(L"vantry-requests-end");
}

double requestsPerSecond(int threads, double seconds, LoadKind kind, void* hostlinkModule) {
    const RequestText text;
    // Built for every kind, though only HostOnly uses it, so the module handle must be valid for
    // the COM loads as well.
    const HostEntries entries(static_cast<HMODULE>(hostlinkModule));
    long requests = 0, failures = 0;
    for (const Timing& t : runThreads(threads, seconds, [&](const std::atomic<bool>& stop, Timing& timing) {
             if (kind == LoadKind::HostOnly)
                 hostRequests(entries, text, stop, timing);
             else
                 serveRequests(text, kind == LoadKind::HeldFactory, stop, timing);
         })) {
        requests += t.requests;
        failures += t.failures;
    }
    if (failures) throw std::runtime_error("requests failed");
    return requests / seconds;
}

std::vector<LoadFigures> measureWebServerLoad(const std::vector<int>& threadCounts, double seconds,
                                              void* hostlinkModule) {
    const RequestText text;
    const HostEntries entries(static_cast<HMODULE>(hostlinkModule));
    std::vector<LoadFigures> figures;
    // Every thread count gets three runs in turn, by ProgID, with held factories and on the host
    // alone, each with its own warm-up. One count at 3 seconds thus takes about 10 seconds.
    for (int threads : threadCounts) {
        LoadFigures f;
        f.threads = threads;
        Timing sum;
        for (const Timing& t : runThreads(threads, seconds, [&](const std::atomic<bool>& stop, Timing& timing) {
                 serveRequests(text, false, stop, timing);
             })) {
            sum.activationNs += t.activationNs;
            sum.releaseNs += t.releaseNs;
            sum.totalNs += t.totalNs;
            sum.getTagNs += t.getTagNs;
            sum.requests += t.requests;
            sum.failures += t.failures;
        }
        f.requestsPerSecond = sum.requests / seconds;
        // The mean divides time summed over all threads by all requests, so it is what one thread
        // waits and not the inverse of the rate: 8 threads with 1000 requests each in 3 seconds
        // give 24 s / 8000 = 3000 us, but 2667 requests/s.
        f.requestUs = sum.requests ? sum.totalNs / sum.requests / 1e3 : 0;
        f.activationUs = sum.requests ? sum.activationNs / sum.requests / 1e3 : 0;
        f.releaseUs = sum.requests ? sum.releaseNs / sum.requests / 1e3 : 0;
        f.getTagUs = sum.requests ? sum.getTagNs / sum.requests / 1e3 : 0;
        f.failures = sum.failures;
        long held = 0;
        for (const Timing& t : runThreads(threads, seconds, [&](const std::atomic<bool>& stop, Timing& timing) {
                 serveRequests(text, true, stop, timing);
             })) {
            held += t.requests;
            // Failures of all three runs gather in one count and do not stop the measurement,
            // unlike in requestsPerSecond, which throws.
            f.failures += t.failures;
        }
        f.heldFactoryRequestsPerSecond = held / seconds;
        Timing host;
        for (const Timing& t : runThreads(threads, seconds, [&](const std::atomic<bool>& stop, Timing& timing) {
                 hostRequests(entries, text, stop, timing);
             })) {
            host.totalNs += t.totalNs;
            host.requests += t.requests;
            host.failures += t.failures;
        }
        f.hostOnlyRequestsPerSecond = host.requests / seconds;
        f.hostUs = host.requests ? host.totalNs / host.requests / 1e3 : 0;
        f.failures += host.failures;
        figures.push_back(f);
    }
    return figures;
}

}  // namespace vantry::bench
