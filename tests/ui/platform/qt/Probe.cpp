/*
 * Drives and inspects the program's Qt forms for the window tests: showing them, pressing keys,
 * typing, dropping files, and reading geometry, pointers and access keys. Each probe reaches the
 * widgets through the form's native window or client area, and finds controls by object name.
 * TModalWatcher polls for a newly shown modal widget and hands it, wrapped as a TShownWindow, to a
 * test's action. THeldPipe makes a FIFO whose read end is open from construction, so a writer's
 * open succeeds, but nothing is drained until LetGo starts a reading thread.
 */
#include "Probe.h"

#include "Forms.h"
#include "NativeForm.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QShortcut>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <set>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString Q(const std::string& text)
{
    // The explicit length keeps every byte, embedded NULs included, instead of stopping at the
    // first NUL.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string S(const QString& text)
{
    return text.toUtf8().toStdString();
}

TBounds Bounds(const QRect& place)
{
    return {place.x(), place.y(), place.width(), place.height()};
}

// Searches the client area's whole subtree by object name, and throws on a miss so that a misnamed
// control fails the test at once.
QWidget& Widget(const TForm& form, const std::string& control)
{
    auto* widget = form.Native().ClientArea().findChild<QWidget*>(Q(control));
    if (widget == nullptr)
        throw std::logic_error("no such control: " + control);
    return *widget;
}

TCursor Shown(const QWidget& widget)
{
    // On Wayland the hourglass is a picture of the program's own.
    const Qt::CursorShape shape = widget.cursor().shape();
    // Any other shape, the arrow or an I-beam included, counts as crDefault.
    return shape == Qt::WaitCursor || shape == Qt::BitmapCursor ? crHourGlass : crDefault;
}

class TQtShownWindow final : public TShownWindow {
public:
    explicit TQtShownWindow(QWidget& window) : window_(window) {}

    // Checked in this order; anything that is neither box nor file dialog is reported as a form,
    // and Form() can still throw for it.
    TKind Kind() const override
    {
        if (qobject_cast<QMessageBox*>(&window_) != nullptr)
            return TKind::MessageBox;
        if (qobject_cast<QFileDialog*>(&window_) != nullptr)
            return TKind::FileDialog;
        return TKind::Form;
    }
    std::string Caption() const override { return S(window_.windowTitle()); }

    // These members are for a window whose Kind() is MessageBox, since Box() casts to that class;
    // the file members below need a FileDialog likewise.
    std::string Text() const override { return S(Box().text()); }
    bool IsError() const override { return Box().icon() == QMessageBox::Critical; }
    int ButtonCount() const override { return static_cast<int>(Box().buttons().size()); }
    void PressOK() override { Box().button(QMessageBox::Ok)->click(); }

    // value(0) yields an empty string when nothing is selected, so the result is then "".
    std::string OfferedName() const override { return S(Dialog().selectedFiles().value(0)); }
    std::string FileType() const override
    {
        const auto* combo = window_.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        // "(no list)" stands for a dialog without the file type combo.
        return combo != nullptr ? S(combo->currentText()) : "(no list)";
    }
    // Typed into the name field, as a user would.
    void ChooseFile(const std::string& path) override
    {
        const QFileInfo chosen(Q(path));
        auto* nameField = window_.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (nameField == nullptr)
            throw std::logic_error("the file dialog has no name field");
        // The directory goes in before the bare name, so the dialog resolves the name there:
        // "/tmp/x/game.rom" becomes directory "/tmp/x" and name "game.rom".
        Dialog().setDirectory(chosen.absolutePath());
        nameField->setText(chosen.fileName());
        static_cast<QDialog&>(Dialog()).accept();
    }
    void Cancel() override { Dialog().reject(); }

    TForm& Form() override
    {
        // Only windows the program tagged with FormProperty carry a TForm pointer; any other
        // window yields null here.
        auto* form = static_cast<TForm*>(window_.property(FormProperty).value<void*>());
        if (form == nullptr)
            throw std::logic_error("not a form of the program's");
        return *form;
    }

private:
    QMessageBox& Box() const { return *qobject_cast<QMessageBox*>(&window_); }
    QFileDialog& Dialog() const { return *qobject_cast<QFileDialog*>(&window_); }

    QWidget& window_;
};

}

class TModalWatcher::TImpl {
public:
    // current_ starts at whatever modal is already active, so that window is never handed to the
    // action.
    explicit TImpl(std::function<void(TShownWindow&)> action)
        : action_(std::move(action)), current_(QApplication::activeModalWidget())
    {
        // A 1 ms poll; it fires only while some event loop runs, including a modal window's nested
        // one.
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr || modal == current_ || !modal->isVisible())
                return;
            // While the action runs, current_ is this modal, so ticks from loops the action starts
            // skip it; restoring the previous value means a modal the action left open is handed
            // over again on a later tick.
            QWidget* before = current_;
            current_ = modal;
            TQtShownWindow shown(*modal);
            action_(shown);
            current_ = before;
        });
        timer_.start();
    }

private:
    std::function<void(TShownWindow&)> action_;
    QWidget* current_;
    QTimer timer_;
};

TModalWatcher::TModalWatcher(std::function<void(TShownWindow&)> action)
    : impl_(std::make_unique<TImpl>(std::move(action)))
{
}

TModalWatcher::~TModalWatcher() = default;

void ShowForm(TForm& form)
{
    QWidget& window = form.Native().Window();
    window.show();
    // Being exposed is required; being active is only waited for, below.
    if (!QTest::qWaitForWindowExposed(&window))
        throw std::runtime_error("the form was not shown");
    window.activateWindow();
    // Offscreen or on Wayland, a window may never count as active; what follows tells.
    static_cast<void>(QTest::qWaitForWindowActive(&window));
}

bool FormVisible(const TForm& form)
{
    return form.Native().Window().isVisible();
}

TBounds FrameOnScreen(const TForm& form)
{
    return Bounds(form.Native().Window().frameGeometry());
}

TBounds WorkArea(const TForm& form)
{
    return Bounds(form.Native().Window().screen()->availableGeometry());
}

TBounds ClientArea(const TForm& form)
{
    return Bounds(form.Native().ClientArea().geometry());
}

bool Resizable(const TForm& form)
{
    const QWidget& window = form.Native().Window();
    // True when the size is not fixed or a minimize or maximize hint is set; a window fixed at
    // 400x300 with neither hint gives false.
    return window.minimumSize() != window.maximumSize()
           || (window.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
}

int TextHeight(const TForm& form)
{
    return QFontMetrics(form.Native().ClientArea().font()).height();
}

void PressKey(TForm& form, TKey key)
{
    QWidget& window = form.Native().Window();
    // Access keys reach the active window only.
    window.activateWindow();
    // Offscreen or on Wayland, a window may never count as active; what follows tells.
    static_cast<void>(QTest::qWaitForWindowActive(&window));
    // Keys go to the focused widget, or to the window itself when nothing in it has the focus.
    QWidget* focus = window.focusWidget() != nullptr ? window.focusWidget() : &window;
    switch (key) {
    case TKey::Tab: QTest::keyClick(focus, Qt::Key_Tab); break;
    case TKey::Enter: QTest::keyClick(focus, Qt::Key_Return); break;
    case TKey::Space: QTest::keyClick(focus, Qt::Key_Space); break;
    case TKey::Escape: QTest::keyClick(focus, Qt::Key_Escape); break;
    case TKey::O: QTest::keyClick(focus, Qt::Key_O); break;
    case TKey::AltO: QTest::keyClick(focus, Qt::Key_O, Qt::AltModifier); break;
    // The window manager's, which asks the window to close as its close box does.
    case TKey::AltF4: window.close(); break;
    }
    // A button's access key shows it pressed for a moment before it clicks.
    static_cast<void>(QTest::qWaitFor([&window] {
        const QList<QAbstractButton*> buttons = window.findChildren<QAbstractButton*>();
        return std::none_of(buttons.begin(), buttons.end(), [](const QAbstractButton* button) { return button->isDown(); });
    }));
    QCoreApplication::processEvents();
}

void TypeInto(TForm& form, const std::string& field, const std::string& text)
{
    QTest::keyClicks(&Widget(form, field), Q(text));
}

void DropFiles(TForm& form, const std::string& control, const std::vector<std::string>& paths)
{
    QMimeData data;
    QList<QUrl> urls;
    for (const std::string& path : paths)
        urls << QUrl::fromLocalFile(Q(path));
    data.setUrls(urls);
    // As the platform does: to the nearest widget under the drop that takes drops.
    QWidget* target = control.empty() ? &form.Native().ClientArea() : &Widget(form, control);
    // Walks up toward the first widget taking drops, stopping at the window, so the drop never
    // leaves the form; with none, nothing is sent, as for a refused drop.
    while (target != nullptr && !target->acceptDrops())
        target = target->isWindow() ? nullptr : target->parentWidget();
    if (target == nullptr)
        return;
    // The centre is in the target's own coordinates, as the events expect.
    const QPoint centre = target->rect().center();
    QDragEnterEvent enter(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // The drop follows only an accepted enter, as a real drag would.
    if (!enter.isAccepted())
        return;
    QDropEvent drop(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

TCursor PointerOverClientArea(const TForm& form)
{
    return Shown(form.Native().ClientArea());
}

TCursor PointerOverControl(const TForm& form, const std::string& control)
{
    return Shown(Widget(form, control));
}

TCursor PointerOverMenuBar(const TForm& form)
{
    // The form's window must be a QMainWindow for this cast.
    return Shown(*static_cast<QMainWindow&>(form.Native().Window()).menuBar());
}

std::string AccessKeys(const TForm& form)
{
    QWidget& window = form.Native().Window();
    std::vector<QKeySequence> keys;
    for (const QAbstractButton* button : window.findChildren<QAbstractButton*>())
        keys.push_back(button->shortcut());
    // A label gives its field the focus only when it names one.
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        if (label->buddy() != nullptr)
            keys.push_back(QKeySequence::mnemonic(label->text()));
    }
    if (auto* main = qobject_cast<QMainWindow*>(&window)) {
        for (const QAction* menu : main->menuBar()->actions())
            keys.push_back(QKeySequence::mnemonic(menu->text()));
    }
    for (const QAction* action : window.findChildren<QAction*>())
        keys.push_back(action->shortcut());
    for (const QShortcut* shortcut : window.findChildren<QShortcut*>())
        keys.push_back(shortcut->key());
    std::set<char> letters;
    for (const QKeySequence& key : keys) {
        // Only sequences whose first key has Alt and no other modifier count: Alt+O gives 'O',
        // while Ctrl+Alt+O and a plain O are skipped.
        if (key.isEmpty() || key[0].keyboardModifiers() != Qt::AltModifier)
            continue;
        const int code = key[0].key();
        if (code >= Qt::Key_A && code <= Qt::Key_Z)
            letters.insert(static_cast<char>('A' + (code - Qt::Key_A)));
    }
    // The set sorts and merges duplicates, so Alt+O from a button and a menu, plus Alt+F, give
    // "FO".
    return {letters.begin(), letters.end()};
}

bool AcceptsDrops(const TForm& form)
{
    return form.Native().Window().acceptDrops();
}

THeldPipe::THeldPipe(const std::string& folder)
    : path_(folder + "/pipe")
{
    // Owner-only permissions; this fails if the path already exists.
    if (::mkfifo(path_.c_str(), 0600) != 0)
        throw std::runtime_error("cannot make the pipe");
    // Nonblocking, so this open does not wait for a writer; having a reader lets the writer's own
    // open go through.
    reader_ = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (reader_ < 0)
        throw std::runtime_error("cannot open the pipe");
}

THeldPipe::~THeldPipe()
{
    Finish();
    ::close(static_cast<int>(reader_));
}

void THeldPipe::LetGo()
{
    reading_ = std::thread([this] {
        const int reader = static_cast<int>(reader_);
        // Reads in 64 KiB chunks.
        std::vector<std::uint8_t> chunk(1 << 16);
        for (;;) {
            const ssize_t got = ::read(reader, chunk.data(), chunk.size());
            if (got > 0)
                Keep(chunk.data(), static_cast<std::size_t>(got));
            else if (got < 0 && errno == EAGAIN) {
                pollfd ready{reader, POLLIN, 0};
                ::poll(&ready, 1, -1);
            } else if (got == 0 || errno != EINTR)
                return;
        }
    });
}
