#pragma once

#include "HandlerBoundary.h"

#include <windows.h>

#include <string>

class TForm;

// The application object: the message loop, the message pump, the quit request
// and the default display of a failure that escaped an event handler.
class TApplication : public THandlerBoundary {
public:
    // The executable's name, as the default error display's caption.
    std::wstring Title() const;

    // Shows the main form and dispatches messages until it is destroyed.
    int Run(TForm& mainForm);

    // Dispatches every queued message, then returns.
    void ProcessMessages();

    // Shows a modal form of the program's own until it closes: not at all while
    // a request to end stands, and with the default mouse pointer while it is open.
    void ShowModal(TForm& form);

    void ShowException(const std::exception& error) override;

    // Asked by the main form when it is to close.
    bool MayCloseMainForm() { return MayEndNow(); }

private:
    void EndNow() override;
    void Dispatch(MSG& message);

    HWND mainForm_ = nullptr;
};

TApplication& Application();

// The title a program gets from its executable: the file name cut before its
// first full stop, the first character as it is and the others in lower case.
std::wstring TitleFromExecutable(const std::wstring& executablePath);
