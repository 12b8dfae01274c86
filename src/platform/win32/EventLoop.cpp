// Win32: the idle timer runs on a message-only window of the creating thread, so WM_TIMER
// reaches the object through that thread's message loop and nowhere else.
//
// A web server's worker thread makes one object per request, one after another, and making
// and destroying a window, or setting and killing a system timer, costs more than the rest
// of an object (each is a round trip to the window system). So each thread has one window
// and one system timer on it, made with its first timer and kept until the thread ends (a
// timer that outlives its thread keeps them until that timer goes). The thread's timers keep
// their own due times; the system timer is set for the earliest of them, and only moved when
// a timer falls due sooner than it is set for: an object made after one that just went finds
// it set already. When it fires, each timer that is due ticks, once, and is due again one
// interval later. The window is found through the thread's own storage: no lock.
#include <windows.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "platform/Platform.h"
#include "platform/win32/WinHandles.h"

namespace vantry {
namespace {

constexpr wchar_t kWindowClass[] = L"VantryTimerWindow";
constexpr UINT_PTR kSystemTimer = 1;

LRESULT CALLBACK timerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

HINSTANCE thisModule() {
    HMODULE module = nullptr;
    ::GetModuleHandleExW(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCWSTR>(&timerWindowProc), &module);
    return module;
}

// Registers the window class; the atom goes to `context`, past the bits InitOnce keeps.
BOOL CALLBACK registerWindowClass(PINIT_ONCE, PVOID, PVOID* context) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = timerWindowProc;
    wc.hInstance = thisModule();
    wc.lpszClassName = kWindowClass;
    ATOM atom = ::RegisterClassW(&wc);
    if (!atom && ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS) {
        WNDCLASSEXW registered{};
        registered.cbSize = sizeof(registered);
        atom = static_cast<ATOM>(::GetClassInfoExW(wc.hInstance, kWindowClass, &registered));
    }
    if (!atom) return FALSE;
    *context = reinterpret_cast<PVOID>(static_cast<ULONG_PTR>(atom) << INIT_ONCE_CTX_RESERVED_BITS);
    return TRUE;
}

// The window class, registered once for the process: the first thread to need it registers
// it and the others wait until that is done. Not by each thread for itself: while one
// thread's registration was under way, another's was refused as existing already, and that
// thread's window then found no class (ERROR_CLASS_DOES_NOT_EXIST), so that some of the
// threads making their first objects together got none. A registration that failed is tried
// again by the next thread; 0 when it fails.
ATOM windowClass() {
    static INIT_ONCE once = INIT_ONCE_STATIC_INIT;
    PVOID context = nullptr;
    if (!::InitOnceExecuteOnce(&once, &registerWindowClass, nullptr, &context)) return 0;
    return static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(context) >> INIT_ONCE_CTX_RESERVED_BITS);
}

using Milliseconds = ULONGLONG;  // of GetTickCount64

// The timer window of one thread and the timers on it. Used on that thread only.
class TimerWindow {
public:
    // The calling thread's window, made by its first call.
    static std::shared_ptr<TimerWindow> ofThisThread();

    TimerWindow();
    ~TimerWindow();
    TimerWindow(const TimerWindow&) = delete;
    TimerWindow& operator=(const TimerWindow&) = delete;

    // A new timer, off, whose ticks run `onTick`; its id is never handed out again.
    size_t add(const std::function<void()>* onTick) {
        timers_.push_back(Entry{nextId_, onTick, false, 0});
        return nextId_++;
    }
    // Forgets the timer: a tick of it already under way is its last.
    void remove(size_t id) {
        timers_.erase(std::remove_if(timers_.begin(), timers_.end(),
                                     [&](const Entry& e) { return e.id == id; }),
                      timers_.end());
    }
    // Switches the timer on, its next tick one interval from now; 0 switches it off.
    void start(size_t id, Milliseconds interval) {
        Entry* timer = find(id);
        if (!timer) return;
        timer->on = interval > 0;
        if (!timer->on) return;
        timer->interval = interval;
        timer->due = ::GetTickCount64() + interval;
        setFor(timer->due);
    }
    void stop(size_t id) {
        if (Entry* timer = find(id)) timer->on = false;  // the system timer finds nothing due
    }

    // WM_TIMER: every timer that is due ticks once; then the system timer is set for the next.
    void fire() {
        set_ = false;
        const Milliseconds now = ::GetTickCount64();
        std::vector<size_t> due;
        for (Entry& timer : timers_) {
            if (!timer.on || timer.due > now) continue;
            timer.due = now + timer.interval;  // one tick however late, as WM_TIMER coalesces
            due.push_back(timer.id);
        }
        for (size_t id : due) {
            // A tick may release or make timers, this one's among them: look each up afresh.
            Entry* timer = find(id);
            if (timer && timer->on && *timer->onTick) (*timer->onTick)();
        }
        Milliseconds next = 0;
        for (const Entry& timer : timers_)
            if (timer.on && (next == 0 || timer.due < next)) next = timer.due;
        if (next != 0)
            setFor(next);
        else if (!set_)
            ::KillTimer(window_.get(), kSystemTimer);
    }

private:
    struct Entry {
        size_t id;
        const std::function<void()>* onTick;
        bool on;
        Milliseconds due;
        Milliseconds interval = 0;
    };

    Entry* find(size_t id) {
        for (Entry& timer : timers_)
            if (timer.id == id) return &timer;
        return nullptr;
    }
    // Sets the system timer to fire at `due`, unless it is set to fire sooner already.
    void setFor(Milliseconds due) {
        if (set_ && setFor_ <= due) return;
        const Milliseconds now = ::GetTickCount64();
        const Milliseconds delay = due > now ? due - now : 1;
        ::SetTimer(window_.get(), kSystemTimer,
                   static_cast<UINT>(std::min<Milliseconds>(delay, USER_TIMER_MAXIMUM)), nullptr);
        set_ = true;
        setFor_ = due;
    }

    win32::UniqueWindow window_;
    std::vector<Entry> timers_;
    size_t nextId_ = 1;
    bool set_ = false;         // the system timer is set...
    Milliseconds setFor_ = 0;  // ...to fire at this time
};

// The thread's window lives in a fiber-local slot whose callback lets go of it when the thread
// ends, as the thread's table blocks do (ThreadBlocksOfThread.cpp). Not a thread_local
// shared_ptr: releasing it inside the runtime's thread-local destructors, in this DLL, crashed
// the process now and then when a few hundred threads with objects ended together.
using HeldWindow = std::shared_ptr<TimerWindow>;

void WINAPI threadEnds(void* value) { delete static_cast<HeldWindow*>(value); }

DWORD windowSlot() {
    static const DWORD slot = ::FlsAlloc(&threadEnds);
    return slot;
}

std::shared_ptr<TimerWindow> TimerWindow::ofThisThread() {
    const DWORD slot = windowSlot();
    // Without a slot each timer has a window of its own, destroyed when the timer goes.
    if (slot == FLS_OUT_OF_INDEXES) return std::make_shared<TimerWindow>();
    auto* held = static_cast<HeldWindow*>(::FlsGetValue(slot));
    if (!held) {
        auto made = std::make_unique<HeldWindow>(std::make_shared<TimerWindow>());
        if (!::FlsSetValue(slot, made.get())) return *made;
        held = made.release();
    }
    return *held;
}

TimerWindow::TimerWindow() {
    const ATOM windowClassAtom = windowClass();
    if (!windowClassAtom)
        throw AutomationError(hresult::Unexpected, ascii("Cannot create the page timer"));
    window_.reset(::CreateWindowExW(0, MAKEINTATOM(windowClassAtom), L"", 0, 0, 0, 0, 0,
                                    HWND_MESSAGE, nullptr, thisModule(), nullptr));
    if (!window_) throw AutomationError(hresult::Unexpected, ascii("Cannot create the page timer"));
    ::SetWindowLongPtrW(window_.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

TimerWindow::~TimerWindow() {
    if (window_) ::SetWindowLongPtrW(window_.get(), GWLP_USERDATA, 0);
}

LRESULT CALLBACK timerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER) {
        auto* timers = reinterpret_cast<TimerWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        if (timers && wParam == kSystemTimer) timers->fire();
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

class WindowTimer : public Timer {
public:
    explicit WindowTimer(std::function<void()> onTick)
        : onTick_(std::move(onTick)),
          window_(TimerWindow::ofThisThread()),
          id_(window_->add(&onTick_)) {}
    ~WindowTimer() override { window_->remove(id_); }
    WindowTimer(const WindowTimer&) = delete;
    WindowTimer& operator=(const WindowTimer&) = delete;

    void SetInterval(int32_t milliseconds) override {
        interval_ = milliseconds > 0 ? milliseconds : 0;
        if (enabled_) window_->start(id_, static_cast<Milliseconds>(interval_));
    }
    void SetEnabled(bool on) override {
        enabled_ = on;
        if (on)
            window_->start(id_, static_cast<Milliseconds>(interval_));
        else
            window_->stop(id_);
    }

private:
    std::function<void()> onTick_;
    std::shared_ptr<TimerWindow> window_;
    size_t id_;
    int32_t interval_ = 0;
    bool enabled_ = false;
};

class WindowTimerFactory : public TimerFactory {
public:
    std::unique_ptr<Timer> Create(std::function<void()> onTick) override {
        return std::make_unique<WindowTimer>(std::move(onTick));
    }
};

class MessagePump : public EventPump {
public:
    void PumpPending() override { pumpEvents(); }
};

}  // namespace

void pumpEvents() {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(message.wParam));  // leave it for the owner's loop
            break;
        }
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

std::shared_ptr<TimerFactory> threadTimerFactory() {
    return std::make_shared<WindowTimerFactory>();
}
std::shared_ptr<EventPump> threadEventPump() { return std::make_shared<MessagePump>(); }

}  // namespace vantry
