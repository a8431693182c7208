#pragma once

#include <windows.h>

// Moves a top-level window, at its size, so that its frame's centre is there.
void MoveCentredOn(HWND window, POINT centre);

// The centre of the work area of the screen the window is on, or of the main screen.
POINT WorkAreaCentre(HWND window);
