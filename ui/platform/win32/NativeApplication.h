#pragma once

#include "Application.h"

#include <windows.h>

#include <string>

class TForm;

// Win32's part of the application: the common controls, and the dispatch of
// the thread's messages.
class TNativeApplication final {
public:
    // Throws std::runtime_error when the process has no desktop to show windows on.
    TNativeApplication();

    std::string ExecutableFileName() const;
    int Run(TForm& mainForm);
    void ProcessMessages();
    void Quit(TForm* mainForm);
    void ShowBox(TBoxKind kind, const std::string& caption, const std::string& text, TForm* owner);

    // Tab, Enter, the space bar and access keys as in a dialog, in whichever
    // of the program's forms has the message.
    static void Dispatch(MSG& message);
};
