#pragma once

#include <exception>
#include <memory>
#include <string>

class TForm;
// The platform's own part of the application: each back end has its own,
// which makes the loop, the dispatch, the boxes and the executable's name.
class TNativeApplication;

enum class TBoxKind { Information, Error };

// The application object: the message loop, the message pump, the quit request
// and the one boundary between the platform and an event handler. One lives
// while the program has windows.
class TApplication final {
public:
    // Throws std::runtime_error when there is no desktop to show windows on.
    TApplication();
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // The default error display's caption, from the executable's name.
    std::string Title() const;

    // Shows the main form and dispatches messages until it closes.
    int Run(TForm& mainForm);

    // Dispatches every queued message, then returns.
    void ProcessMessages();

    // A failure the handler lets through is shown, and the loop goes on. A
    // request to end that comes while a handler runs is recorded, and met once
    // none does.
    template <typename Handler>
    void RunHandler(Handler&& handler) noexcept
    {
        ++handlersRunning_;
        try {
            handler();
        } catch (const std::exception& error) {
            ShowException(error);
        }
        HandlerEnded();
    }

    // The default error display.
    void ShowException(const std::exception& error);

    // Whether the user has asked to end while a handler runs.
    bool Terminated() const { return terminated_; }

    // For the platform: whether the main form may close now. While a handler
    // runs, closing it would pull the window out from under it, so the request
    // is recorded.
    bool MayCloseMainForm();

    TNativeApplication& Native() const { return *native_; }

private:
    // Once the last handler is through, a request recorded meanwhile is met.
    void HandlerEnded();

    std::unique_ptr<TNativeApplication> native_;
    int handlersRunning_ = 0;
    bool terminated_ = false;
};

// The one application object.
TApplication& Application();

// The title a program gets from its executable's file name: cut before its
// first full stop, the first character as it is and the others in lower case.
std::string TitleFromFileName(const std::string& fileName);

// The platform's lower case of a text, in every script it knows.
std::string LowerCase(const std::string& text);
