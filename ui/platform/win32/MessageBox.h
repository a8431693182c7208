#pragma once

#include <windows.h>

#include <string>

// A modal message box with one OK button, which Enter and Esc press, centred on
// the screen rather than over its owner, and modal to the program's active window.
void ShowMessageBox(const std::wstring& caption, const std::wstring& text, UINT icon);
