#pragma once

#include "HandlerBoundary.h"

#include <QApplication>

class QDialog;

// The application object: the message loop, the message pump, the quit request
// and the default display of a failure that escaped an event handler.
class TApplication : public QApplication, public THandlerBoundary {
    Q_OBJECT

public:
    TApplication(int& argc, char** argv);

    // The executable's name, as the default error display's caption.
    QString Title() const;

    // Shows the main form and dispatches events until it closes.
    int Run(QWidget& mainForm);

    // The form Run() shows, while it runs; the owner of the program's message boxes.
    QWidget* MainForm() const { return mainForm_; }

    // Dispatches every queued event, then returns.
    void ProcessMessages();

    // Shows a modal window of the program's own: not at all while a request to end
    // stands, and with the default mouse pointer while it is open.
    int ShowModal(QDialog& dialog);

    void ShowException(const std::exception& error) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void EndNow() override;

    QWidget* mainForm_ = nullptr;
};

TApplication& Application();

// Binds a form's handler to a signal, through the handler boundary.
template <typename Sender, typename Signal, typename Form>
void ConnectHandler(Sender* sender, Signal signal, Form* form, void (Form::*handler)())
{
    QObject::connect(sender, signal, form, [form, handler] { Application().RunHandler([form, handler] { (form->*handler)(); }); });
}

// The title a program gets from its executable: the file name cut before its
// first full stop, the first character as it is and the others in lower case.
QString TitleFromExecutable(const QString& executablePath);
