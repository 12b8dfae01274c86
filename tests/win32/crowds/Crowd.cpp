#include "Crowd.h"

#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

#include <atomic>
#include <cstdio>
#include <vector>

#include "ComClientKit.h"
#include "platform/win32/WinHandles.h"

namespace vantry::crowd {
namespace {

using comkit::bstr;
using comkit::shortArg;
using comkit::stringArg;
using win32::ComPtr;
using win32::UniqueBstr;
using win32::UniqueHandle;
using win32::UniqueVariant;

// Pages connected at once: each is a node of the simulated host, which hands out 32.
constexpr LONG kPagesAtOnce = 16;
constexpr SIZE_T kThreadStack = 256 * 1024;  // a web server's worker threads reserve this much

// Lets a known number of threads through together: each waits until the last has arrived.
class Gate {
public:
    explicit Gate(int count) : left_(count), open_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    void arriveAndWait() {
        if (left_.fetch_sub(1) == 1)
            ::SetEvent(open_.get());
        else
            ::WaitForSingleObject(open_.get(), INFINITE);
    }

private:
    std::atomic<int> left_;
    UniqueHandle open_;
};

struct Round {
    Gate created;  // every thread has made its objects (or failed to)
    Gate used;     // every thread has used its page: now all release and end together
    HANDLE pages;  // a semaphore: the connections the simulated host can give at once
    int hostThreads;
};

struct Worker {
    Round* round = nullptr;
    int index = 0;
    std::wstring failure;  // empty when everything this thread did succeeded
};

std::wstring hex(HRESULT hr) {
    wchar_t text[16];
    std::swprintf(text, 16, L"0x%08lX", static_cast<unsigned long>(hr));
    return text;
}

// The thread's error info, which a failed creation or call leaves.
std::wstring errorDescription() {
    ComPtr<IErrorInfo> info;
    if (::GetErrorInfo(0, info.put()) != S_OK || !info) return L"";
    UniqueBstr description;
    info->GetDescription(description.put());
    return comkit::text(description.get());
}

HRESULT createByProgId(const wchar_t* progId, ComPtr<IDispatch>& object) {
    CLSID clsid{};
    const HRESULT found = ::CLSIDFromProgID(progId, &clsid);
    if (FAILED(found)) return found;
    return ::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                              object.put_void());
}

// A late-bound call as a script makes it; its result, or the failure in `failure`.
UniqueVariant call(IDispatch* object, const wchar_t* name, const std::vector<VARIANT>& args,
                   std::wstring& failure) {
    UniqueVariant result;
    comkit::DispatchException exception;
    const HRESULT hr = comkit::invokeByName(object, name, args, result.put(), &exception);
    if (FAILED(hr) && failure.empty())
        failure = std::wstring(name) + L" " + hex(hr) + L" " + hex(exception.scode) + L" " +
                  exception.description;
    return result;
}

short shortOf(const UniqueVariant& value) {
    return V_VT(value.get()) == VT_I2 ? V_I2(value.get()) : -32768;
}

// Connects a page, registers a tag and reads it, then ends the connection.
void useHostPage(IDispatch* db, std::wstring& failure) {
    UniqueBstr connect = bstr(L"plant=demo");
    UniqueBstr tag = bstr(L"FIC101.PV");
    call(db, L"DBConnect", {stringArg(connect.get())}, failure);
    const short page = shortOf(call(db, L"NewPage", {}, failure));
    if (failure.empty() && page < 0) failure = L"NewPage answered " + std::to_wstring(page);
    if (!failure.empty()) return;
    const short handle =
        shortOf(call(db, L"AddTagName",
                     {stringArg(tag.get()), shortArg(0), shortArg(2), shortArg(page)}, failure));
    if (failure.empty() && handle <= 0) failure = L"AddTagName answered " + std::to_wstring(handle);
    if (!failure.empty()) return;
    UniqueVariant value = call(db, L"GetTag", {shortArg(handle), shortArg(page)}, failure);
    if (failure.empty() &&
        (V_VT(value.get()) != VT_BSTR || comkit::text(V_BSTR(value.get())).empty() ||
         V_BSTR(value.get())[0] == L'%'))
        failure = L"GetTag answered " +
                  (V_VT(value.get()) == VT_BSTR ? comkit::text(V_BSTR(value.get())) : L"no text");
    const short closed = shortOf(call(db, L"DBClose", {shortArg(page)}, failure));
    if (failure.empty() && closed != 0) failure = L"DBClose answered " + std::to_wstring(closed);
}

// Members that need no host: the stored connect string and its length.
void useStoredPage(IDispatch* db, std::wstring& failure) {
    UniqueBstr connect = bstr(L"plant=demo");
    call(db, L"DBConnect", {stringArg(connect.get())}, failure);
    const short length = shortOf(call(db, L"CSLen", {}, failure));
    if (failure.empty() && length != 10) failure = L"CSLen answered " + std::to_wstring(length);
}

void work(Worker& worker) {
    Round& round = *worker.round;
    ComPtr<IDispatch> db, info;
    const HRESULT dbMade = createByProgId(L"Vantry.DBInterface", db);
    if (FAILED(dbMade))
        worker.failure = L"Vantry.DBInterface " + hex(dbMade) + L" " + errorDescription();
    const HRESULT infoMade = createByProgId(L"Vantry.ZelvanInfo", info);
    if (FAILED(infoMade) && worker.failure.empty())
        worker.failure = L"Vantry.ZelvanInfo " + hex(infoMade) + L" " + errorDescription();
    round.created.arriveAndWait();
    if (db && worker.index < round.hostThreads) {
        ::WaitForSingleObject(round.pages, INFINITE);
        useHostPage(db.get(), worker.failure);
        ::ReleaseSemaphore(round.pages, 1, nullptr);
    } else if (db) {
        useStoredPage(db.get(), worker.failure);
    }
    round.used.arriveAndWait();
}

DWORD WINAPI workerThread(void* argument) {
    Worker& worker = *static_cast<Worker*>(argument);
    const HRESULT apartment = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(apartment)) {
        worker.failure = L"CoInitializeEx " + hex(apartment);
        worker.round->created.arriveAndWait();
        worker.round->used.arriveAndWait();
        return 0;
    }
    work(worker);  // its objects are released here, in the apartment
    ::CoUninitialize();
    return 0;
}

}  // namespace

bool runRound(const CrowdPlan& plan, int number, std::wstring& report) {
    UniqueHandle pages(::CreateSemaphoreW(nullptr, kPagesAtOnce, kPagesAtOnce, nullptr));
    Round round{Gate(plan.threads), Gate(plan.threads), pages.get(), plan.hostThreads};
    std::vector<Worker> workers(static_cast<size_t>(plan.threads));
    std::vector<UniqueHandle> threads;
    // All made suspended first, then let go one right after another: a thread that cannot be
    // made ends the round before any has run (the gates wait for every thread).
    for (int i = 0; i < plan.threads; ++i) {
        workers[static_cast<size_t>(i)].round = &round;
        workers[static_cast<size_t>(i)].index = i;
        HANDLE thread =
            ::CreateThread(nullptr, kThreadStack, &workerThread, &workers[static_cast<size_t>(i)],
                           CREATE_SUSPENDED | STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
        if (!thread) {
            report += L"round " + std::to_wstring(number) + L": only " + std::to_wstring(i) +
                      L" threads started\n";
            for (UniqueHandle& started : threads) ::TerminateThread(started.get(), 1);
            return false;
        }
        threads.emplace_back(thread);
    }
    for (UniqueHandle& thread : threads) ::ResumeThread(thread.get());
    for (UniqueHandle& thread : threads) ::WaitForSingleObject(thread.get(), INFINITE);
    bool ok = true;
    for (const Worker& worker : workers) {
        if (worker.failure.empty()) continue;
        ok = false;
        report += L"round " + std::to_wstring(number) + L" thread " +
                  std::to_wstring(worker.index) + L": " + worker.failure + L"\n";
    }
    return ok;
}

}  // namespace vantry::crowd
