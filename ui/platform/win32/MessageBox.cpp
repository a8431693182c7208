#include "MessageBox.h"

namespace {

HHOOK centring = nullptr;

// MessageBoxW places the box over its owner; it is moved as it first activates.
LRESULT CALLBACK CentreOnScreen(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_ACTIVATE) {
        const auto box = reinterpret_cast<HWND>(wParam);
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        ::GetMonitorInfoW(::MonitorFromWindow(box, MONITOR_DEFAULTTOPRIMARY), &monitor);
        RECT frame;
        ::GetWindowRect(box, &frame);
        const RECT& area = monitor.rcWork;
        ::SetWindowPos(box, nullptr, (area.left + area.right - (frame.right - frame.left)) / 2,
                       (area.top + area.bottom - (frame.bottom - frame.top)) / 2, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        ::UnhookWindowsHookEx(centring);
        centring = nullptr;
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

}

void ShowMessageBox(const std::wstring& caption, const std::wstring& text, UINT icon)
{
    const HWND owner = ::GetActiveWindow();
    centring = ::SetWindowsHookExW(WH_CBT, CentreOnScreen, nullptr, ::GetCurrentThreadId());
    ::MessageBoxW(owner, text.c_str(), caption.c_str(), MB_OK | icon | (owner == nullptr ? MB_TASKMODAL : 0));
    if (centring != nullptr) {
        ::UnhookWindowsHookEx(centring);
        centring = nullptr;
    }
}
