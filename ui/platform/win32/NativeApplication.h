#pragma once

#include <windows.h>

// Win32's part of the application: the common controls, and the dispatch of
// the thread's messages.
class TNativeApplication final {
public:
    // Throws std::runtime_error when the process has no desktop to show windows on.
    TNativeApplication();

    // Tab, Enter, the space bar and access keys as in a dialog, in whichever
    // of the program's forms has the message.
    static void Dispatch(MSG& message);
};
