#pragma once

#include "Application.h"

#include <QApplication>

#include <string>

class TForm;

// Qt's application, with the program's icon, and the watch on the main form's
// close requests, which a running handler holds back.
class TNativeApplication final : public QApplication {
public:
    TNativeApplication();

    std::string ExecutableFileName() const;
    int Run(TForm& mainForm);
    void ProcessMessages();
    void Quit(TForm* mainForm);
    void ShowBox(TBoxKind kind, const std::string& caption, const std::string& text, TForm* owner);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* mainWindow_ = nullptr;
};
