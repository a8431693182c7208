#pragma once

#include "Application.h"

#include <QApplication>

#include <string>

// Qt's application, with the program's icon, and the watch on the main form's
// close requests, which a running handler holds back.
class TNativeApplication final : public QApplication {
public:
    TNativeApplication();

    std::string ExecutableFileName() const;
    int Run(TForm& mainForm);
    void ProcessMessages();
    // Ends the loop Run() is in.
    void Quit();
    // A modal box with one OK button, owned by the main form while Run() shows it.
    void ShowBox(TBoxKind kind, const std::string& caption, const std::string& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* mainWindow_ = nullptr;
};
