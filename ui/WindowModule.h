#pragma once

// The window lives in a module of its own, loaded only when it is wanted, so
// that the terminal's conversions start without Qt's libraries. No Qt here:
// the program's main includes it.
inline constexpr const char* WindowModuleName = "pairvane-window.so";
inline constexpr const char* WindowEntryName = "RunWindow";

// Shows the main window until it closes and returns the exit status. argv
// must outlive the call; source, when not empty, is the full path of the file
// chosen at start.
extern "C" int RunWindow(char** argv, const char* source);
using TRunWindow = decltype(&RunWindow);
