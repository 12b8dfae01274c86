// Win32: the idle timer is SetTimer on a message-only window of the creating thread, so
// WM_TIMER reaches the object through that thread's message loop and nowhere else.
//
// Making and destroying a window costs more than the rest of an object, so the objects of a
// thread share one: made with the thread's first timer, destroyed with its last. Each timer
// has its own id on that window, and a tick goes to the timer that WM_TIMER names, only.
#include <windows.h>

#include <memory>
#include <utility>
#include <vector>

#include "platform/Platform.h"
#include "platform/win32/WinHandles.h"

namespace vantry {
namespace {

constexpr wchar_t kWindowClass[] = L"VantryTimerWindow";

LRESULT CALLBACK timerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

HINSTANCE thisModule() {
    HMODULE module = nullptr;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                             GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCWSTR>(&timerWindowProc), &module);
    return module;
}

bool registerWindowClass() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = timerWindowProc;
    wc.hInstance = thisModule();
    wc.lpszClassName = kWindowClass;
    return ::RegisterClassW(&wc) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// The timer window of one thread and the ticks of the timers on it. Used on that thread only.
class TimerWindow {
public:
    // The calling thread's window: the one its live timers share, or a new one.
    static std::shared_ptr<TimerWindow> ofThisThread();

    explicit TimerWindow(DWORD thread);
    ~TimerWindow();
    TimerWindow(const TimerWindow&) = delete;
    TimerWindow& operator=(const TimerWindow&) = delete;

    HWND handle() const { return window_.get(); }
    // A new timer id on this window, whose ticks run `onTick`.
    UINT_PTR add(const std::function<void()>* onTick) {
        timers_.emplace_back(nextId_, onTick);
        return nextId_++;
    }
    // Stops the timer and forgets its id: a tick of it already under way is its last.
    void remove(UINT_PTR id) {
        ::KillTimer(handle(), id);
        for (auto it = timers_.begin(); it != timers_.end(); ++it) {
            if (it->first != id) continue;
            timers_.erase(it);
            return;
        }
    }
    void tick(UINT_PTR id) const {
        const std::function<void()>* onTick = nullptr;
        for (const auto& timer : timers_)
            if (timer.first == id) onTick = timer.second;
        if (onTick && *onTick) (*onTick)();  // it may release timers, this window's last too
    }

private:
    DWORD thread_;
    win32::UniqueWindow window_;
    std::vector<std::pair<UINT_PTR, const std::function<void()>*>> timers_;
    UINT_PTR nextId_ = 1;
};

// Which thread has which window: the one table that all threads read, under its lock.
struct ThreadWindows {
    SRWLOCK lock = SRWLOCK_INIT;
    std::vector<std::pair<DWORD, std::weak_ptr<TimerWindow>>> windows;
};

ThreadWindows& threadWindows() {
    static ThreadWindows all;
    return all;
}

class ExclusiveLock {
public:
    explicit ExclusiveLock(SRWLOCK& lock) : lock_(lock) { ::AcquireSRWLockExclusive(&lock_); }
    ~ExclusiveLock() { ::ReleaseSRWLockExclusive(&lock_); }
    ExclusiveLock(const ExclusiveLock&) = delete;
    ExclusiveLock& operator=(const ExclusiveLock&) = delete;

private:
    SRWLOCK& lock_;
};

std::shared_ptr<TimerWindow> TimerWindow::ofThisThread() {
    const DWORD thread = ::GetCurrentThreadId();
    ThreadWindows& all = threadWindows();
    {
        ExclusiveLock lock(all.lock);
        for (auto& entry : all.windows) {
            if (entry.first != thread) continue;
            if (std::shared_ptr<TimerWindow> window = entry.second.lock()) return window;
        }
    }
    // Made without the lock: only this thread adds an entry of its own.
    auto window = std::make_shared<TimerWindow>(thread);
    ExclusiveLock lock(all.lock);
    all.windows.emplace_back(thread, window);
    return window;
}

TimerWindow::TimerWindow(DWORD thread) : thread_(thread) {
    if (!registerWindowClass())
        throw AutomationError(hresult::Unexpected, ascii("Cannot create the page timer"));
    window_.reset(::CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    thisModule(), nullptr));
    if (!window_) throw AutomationError(hresult::Unexpected, ascii("Cannot create the page timer"));
    ::SetWindowLongPtrW(window_.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

TimerWindow::~TimerWindow() {
    if (window_) ::SetWindowLongPtrW(window_.get(), GWLP_USERDATA, 0);
    ThreadWindows& all = threadWindows();
    ExclusiveLock lock(all.lock);
    auto& windows = all.windows;
    for (auto it = windows.begin(); it != windows.end();) {
        if (it->first == thread_ && it->second.expired()) it = windows.erase(it);
        else ++it;
    }
}

LRESULT CALLBACK timerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER) {
        auto* timers = reinterpret_cast<TimerWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        if (timers) timers->tick(wParam);
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

class WindowTimer : public Timer {
public:
    explicit WindowTimer(std::function<void()> onTick)
        : onTick_(std::move(onTick)), window_(TimerWindow::ofThisThread()), id_(window_->add(&onTick_)) {}
    ~WindowTimer() override { window_->remove(id_); }
    WindowTimer(const WindowTimer&) = delete;
    WindowTimer& operator=(const WindowTimer&) = delete;

    void SetInterval(int32_t milliseconds) override {
        interval_ = milliseconds > 0 ? milliseconds : 0;
        if (enabled_) arm();
    }
    void SetEnabled(bool on) override {
        enabled_ = on;
        if (on) arm();
        else ::KillTimer(window_->handle(), id_);
    }

private:
    void arm() {
        if (interval_ > 0) ::SetTimer(window_->handle(), id_, static_cast<UINT>(interval_), nullptr);
        else ::KillTimer(window_->handle(), id_);
    }

    std::function<void()> onTick_;
    std::shared_ptr<TimerWindow> window_;
    UINT_PTR id_;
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

std::shared_ptr<TimerFactory> threadTimerFactory() { return std::make_shared<WindowTimerFactory>(); }
std::shared_ptr<EventPump> threadEventPump() { return std::make_shared<MessagePump>(); }

}  // namespace vantry
