#pragma once

#include "Application.h"

#include <QMessageBox>
#include <QTest>

#include <functional>
#include <memory>

class QLineEdit;
class QPushButton;
class QTemporaryDir;
class QToolButton;
class TfrmMain;

// Qt Test's own main, with the program's application object in place of Qt's.
#define PAIRVANE_UI_TEST_MAIN(TestClass)                                                                               \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        TApplication application(argc, argv);                                                                          \
        TestClass test;                                                                                                \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }

// Runs the action on every modal window that opens from now on, from inside its
// own event loop, until the watcher goes. The action must close the window.
class ModalWatcher {
public:
    explicit ModalWatcher(std::function<void(QWidget&)> action);
    ~ModalWatcher();
    ModalWatcher(const ModalWatcher&) = delete;
    ModalWatcher& operator=(const ModalWatcher&) = delete;

    int Seen() const { return seen_; }

private:
    std::function<void(QWidget&)> action_;
    QWidget* current_ = nullptr;
    int seen_ = 0;
    QTimer* timer_;
};

// What a message box showed, closed through its OK button.
struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    bool okIsDefaultAndEscape = false;
    Qt::TextFormat textFormat = Qt::AutoText;
    int width = 0;
};
SeenBox CloseMessageBox(QWidget& window);

// The main window, new and shown for each test, with a scratch folder for its files.
class MainWindowUnderTest {
public:
    MainWindowUnderTest();
    ~MainWindowUnderTest();
    void Open();
    void Close();

    TfrmMain& Form() const { return *form_; }
    QLineEdit* edtSource() const;
    QLineEdit* edtDest() const;
    QToolButton* sbSource() const;
    QToolButton* sbDest() const;
    QPushButton* btnGo() const;
    QString Path(const QString& name) const;

private:
    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<TfrmMain> form_;
};

void WriteFile(const QString& path, const QByteArray& bytes);
QByteArray ReadFile(const QString& path);

// Whether a popup of the program's (a completion list, a menu) is on the screen.
bool PopupVisible();
