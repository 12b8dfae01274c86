// Win32: the idle timer is SetTimer on a message-only window of the creating thread, so
// WM_TIMER reaches the object through that thread's message loop and nowhere else.
#include <windows.h>

#include "platform/Platform.h"
#include "platform/win32/WinHandles.h"

namespace vantry {
namespace {

constexpr wchar_t kWindowClass[] = L"VantryTimerWindow";
constexpr UINT_PTR kTimerId = 1;

LRESULT CALLBACK timerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER && wParam == kTimerId) {
        auto* onTick = reinterpret_cast<std::function<void()>*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        if (onTick && *onTick) (*onTick)();
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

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

class WindowTimer : public Timer {
public:
    explicit WindowTimer(std::function<void()> onTick) : onTick_(std::move(onTick)) {
        if (!registerWindowClass())
            throw AutomationError(hresult::Unexpected, ascii("Cannot create the page timer"));
        window_.reset(::CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                        thisModule(), nullptr));
        if (!window_) throw AutomationError(hresult::Unexpected, ascii("Cannot create the page timer"));
        ::SetWindowLongPtrW(window_.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&onTick_));
    }
    ~WindowTimer() override {
        ::KillTimer(window_.get(), kTimerId);
        ::SetWindowLongPtrW(window_.get(), GWLP_USERDATA, 0);
    }

    void SetInterval(int32_t milliseconds) override {
        interval_ = milliseconds > 0 ? milliseconds : 0;
        if (enabled_) arm();
    }
    void SetEnabled(bool on) override {
        enabled_ = on;
        if (on) arm();
        else ::KillTimer(window_.get(), kTimerId);
    }

private:
    void arm() {
        if (interval_ > 0) ::SetTimer(window_.get(), kTimerId, static_cast<UINT>(interval_), nullptr);
        else ::KillTimer(window_.get(), kTimerId);
    }

    std::function<void()> onTick_;
    win32::UniqueWindow window_;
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
