/*
 * Places a top-level window by its centre, either on a given point or on the middle of its
 * monitor's work area.
 */
#include "WindowPlacement.h"

void MoveCentredOn(HWND window, POINT centre)
{
    RECT frame;
    ::GetWindowRect(window, &frame);
    // For example, a 233 by 153 window centred on 640,400 goes to 524,324, since integer halves
    // are 116 and 76.
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    ::SetWindowPos(window, nullptr, centre.x - width / 2, centre.y - height / 2, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

POINT WorkAreaCentre(HWND window)
{
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    ::GetMonitorInfoW(::MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& area = monitor.rcWork;
    return {(area.left + area.right) / 2, (area.top + area.bottom) / 2};
}
