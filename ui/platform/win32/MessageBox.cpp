#include "MessageBox.h"

#include "Win32Handles.h"
#include "WindowPlacement.h"

namespace {

// Whether the box about to show is still to be moved.
bool centreNext = false;

// MessageBoxW places the box over its owner; it is moved as it first activates.
LRESULT CALLBACK CentreOnScreen(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_ACTIVATE && centreNext) {
        centreNext = false;
        const auto box = reinterpret_cast<HWND>(wParam);
        MoveCentredOn(box, WorkAreaCentre(box));
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

}

void ShowMessageBox(const std::wstring& caption, const std::wstring& text, UINT icon)
{
    const HWND owner = ::GetActiveWindow();
    centreNext = true;
    const THook centring(::SetWindowsHookExW(WH_CBT, CentreOnScreen, nullptr, ::GetCurrentThreadId()));
    ::MessageBoxW(owner, text.c_str(), caption.c_str(), MB_OK | icon | (owner == nullptr ? MB_TASKMODAL : 0));
    centreNext = false;
}
