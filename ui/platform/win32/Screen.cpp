#include "Screen.h"

#include <windows.h>

namespace {

// The pointer changes when the mouse next moves; the window under it is asked now.
void RefreshPointer()
{
    POINT at;
    if (!::GetCursorPos(&at))
        return;
    const HWND window = ::WindowFromPoint(at);
    if (window == nullptr || ::GetWindowThreadProcessId(window, nullptr) != ::GetCurrentThreadId())
        return;
    const LRESULT hit = ::SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(at.x, at.y));
    ::SendMessageW(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window), MAKELPARAM(hit, WM_MOUSEMOVE));
}

}

void TScreen::Show(TCursor)
{
    RefreshPointer();
}
