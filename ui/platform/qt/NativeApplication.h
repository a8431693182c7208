#pragma once

#include <QApplication>

class QWidget;

// Qt's application, with the program's icon, and the watch on the main form's
// close requests, which a running handler holds back.
class TNativeApplication final : public QApplication {
public:
    TNativeApplication();

    void Watch(QWidget* mainWindow);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* mainWindow_ = nullptr;
};
