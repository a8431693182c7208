#pragma once

#include "Application.h"

#include <windows.h>

#include <string>

// Win32's part of the application: the common controls, and the dispatch of
// the thread's messages.
class TNativeApplication final {
public:
    // Throws std::runtime_error when the process has no desktop to show windows on.
    TNativeApplication();

    std::string ExecutableFileName() const;
    int Run(TForm& mainForm);
    void ProcessMessages();
    // Ends the loop Run() is in.
    void Quit();
    // A modal box with one OK button, owned by the main form while Run() shows it.
    void ShowBox(TBoxKind kind, const std::string& caption, const std::string& text);

    // Tab, Enter, the space bar and access keys as in a dialog, in whichever
    // of the program's forms has the message.
    static void Dispatch(MSG& message);

private:
    HWND mainWindow_ = nullptr;
};
