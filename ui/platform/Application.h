#pragma once

#include "HandlerBoundary.h"

#include <memory>
#include <string>

class TForm;
// The platform's own part of the application: each back end has its own,
// which makes the loop, the dispatch, the boxes and the executable's name.
class TNativeApplication;

enum class TBoxKind { Information, Error };

// The application object: the message loop, the message pump, the quit request
// and the default display of a failure that escaped an event handler. One
// lives while the program has windows.
class TApplication final : public THandlerBoundary {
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

    // The form Run() shows, while it runs; the owner of the program's message boxes.
    TForm* MainForm() const { return mainForm_; }

    // Dispatches every queued message, then returns.
    void ProcessMessages();

    void ShowException(const std::exception& error) override;

    // For the platform: a request to close the main form, met now or once no handler runs.
    bool MayCloseMainForm() { return MayEndNow(); }

    TNativeApplication& Native() const { return *native_; }

private:
    void EndNow() override;

    std::unique_ptr<TNativeApplication> native_;
    TForm* mainForm_ = nullptr;
};

// The one application object.
TApplication& Application();

// The title a program gets from its executable's file name: cut before its
// first full stop, the first character as it is and the others in lower case.
std::string TitleFromFileName(const std::string& fileName);

// The platform's lower case of a text, in every script it knows.
std::string LowerCase(const std::string& text);
