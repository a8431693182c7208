#pragma once

#include <windows.h>

#include <exception>
#include <string>

class TForm;

// The application object: the message loop, the message pump, the quit request
// and the default display of a failure that escaped an event handler.
class TApplication {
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

    void ShowException(const std::exception& error);

    // Whether the user has asked to end while a handler runs.
    bool Terminated() const { return terminated_; }

    // Asked by the main form when it is to close: false while a handler runs,
    // which records the request; the main form closes once none does.
    bool MayCloseMainForm();

    // The one boundary between the platform and an event handler: a failure the
    // handler lets through is shown here, and the loop goes on.
    template <typename Handler>
    void RunHandler(Handler&& handler) noexcept
    {
        ++handlersRunning_;
        try {
            handler();
        } catch (const std::exception& error) {
            ShowException(error);
        }
        HandlerDone();
    }

private:
    void HandlerDone();
    void Dispatch(MSG& message);

    HWND mainForm_ = nullptr;
    int handlersRunning_ = 0;
    bool terminated_ = false;
};

TApplication& Application();

// The title a program gets from its executable: the file name cut before its
// first full stop, the first character as it is and the others in lower case.
std::wstring TitleFromExecutable(const std::wstring& executablePath);
