/*
 * Helpers for the Qt window tests. ModalWatcher checks for a new modal window every millisecond
 * and runs its action on it; because a modal runs its own nested event loop, which still processes
 * timers, the action runs while the window is open. CloseMessageBox records what a box showed and
 * then closes it. MainWindowUnderTest makes a new form and a temporary folder on Open and drops
 * both on Close. Small helpers write and read files and look for a visible popup.
 */
#include "UiTestSupport.h"

#include "Screen.h"
#include "ufrmMain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolButton>
#include <QPushButton>
#include <QTimer>

// current_ starts as any modal already open, so the watcher acts only on windows that open later.
ModalWatcher::ModalWatcher(std::function<void(QWidget&)> action)
    : action_(std::move(action))
    , current_(QApplication::activeModalWidget())
    , timer_(new QTimer(qApp))
{
    timer_->setInterval(1);
    QObject::connect(timer_, &QTimer::timeout, [this] {
        QWidget* modal = QApplication::activeModalWidget();
        // Nothing to do when there is no modal, when it is the one being handled, or when it is
        // not shown yet.
        if (modal == nullptr || modal == current_ || !modal->isVisible())
            return;
        // While the action runs, current_ marks this modal so that timer ticks from its nested
        // loop pass over it; restoring the previous value afterwards means that when the outer
        // modal becomes active again it is still passed over.
        QWidget* before = current_;
        current_ = modal;
        ++seen_;
        action_(*modal);
        current_ = before;
    });
    timer_->start();
}

ModalWatcher::~ModalWatcher()
{
    // Deleting the timer stops it and disconnects the lambda, which captures this.
    delete timer_;
}

SeenBox CloseMessageBox(QWidget& window)
{
    SeenBox seen;
    // A modal that is not a message box is simply closed, and an empty SeenBox is returned.
    auto* box = qobject_cast<QMessageBox*>(&window);
    if (box == nullptr) {
        window.close();
        return seen;
    }
    seen.title = box->windowTitle();
    seen.text = box->text();
    seen.icon = box->icon();
    seen.textFormat = box->textFormat();
    seen.width = box->width();
    seen.buttons = static_cast<int>(box->buttons().size());
    QAbstractButton* ok = box->button(QMessageBox::Ok);
    seen.okIsDefaultAndEscape = ok != nullptr && box->defaultButton() == ok && box->escapeButton() == ok;
    // Pressing OK gives the box an OK result; a box without OK is closed instead.
    if (ok != nullptr)
        ok->click();
    else
        box->close();
    return seen;
}

MainWindowUnderTest::MainWindowUnderTest() = default;
MainWindowUnderTest::~MainWindowUnderTest() = default;

void MainWindowUnderTest::Open()
{
    // The folder is made before the form; Close drops the form first and the folder after it.
    folder_ = std::make_unique<QTemporaryDir>();
    form_ = std::make_unique<TfrmMain>();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
}

void MainWindowUnderTest::Close()
{
    form_.reset();
    folder_.reset();
    // Puts back the default pointer, so an hourglass set during one test does not carry into the
    // next.
    TScreen::SetCursor(crDefault);
}

QLineEdit* MainWindowUnderTest::edtSource() const { return form_->findChild<QLineEdit*>("edtSource"); }
QLineEdit* MainWindowUnderTest::edtDest() const { return form_->findChild<QLineEdit*>("edtDest"); }
QToolButton* MainWindowUnderTest::sbSource() const { return form_->findChild<QToolButton*>("sbSource"); }
QToolButton* MainWindowUnderTest::sbDest() const { return form_->findChild<QToolButton*>("sbDest"); }
QPushButton* MainWindowUnderTest::btnGo() const { return form_->findChild<QPushButton*>("btnGo"); }
QString MainWindowUnderTest::Path(const QString& name) const { return folder_->filePath(name); }

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as the text "(missing)", so a comparison fails with a
    // readable value.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

bool PopupVisible()
{
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->windowType() == Qt::Popup)
            return true;
    }
    return false;
}
