/*
 * Implements the application object over a Qt application it holds: the constructor records the
 * instance Application() returns, Run shows the main form and runs Qt's loop with the main
 * window's close events watched, and the handler boundary's hooks end the loop or show an error
 * box. The display is checked before Qt is made, so a missing one throws instead.
 */
#include "Application.h"

#include "Display.h"
#include "Forms.h"
#include "MessageBox.h"
#include "NativeApplication.h"
#include "NativeForm.h"
#include "QtText.h"
#include "Screen.h"

#include "StreamErrors.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QIcon>

#include <stdexcept>

namespace {

// Application() dereferences this without a check, so it must be called only while a TApplication
// lives.
TApplication* instance = nullptr;

// Qt is given only the program's name: the program reads its arguments itself.
int argumentCount = 1;
char programName[] = "pairvane";
char* qtArguments[] = {programName, nullptr};

// Without a display Qt would abort with a core dump.
int& CheckedArgumentCount()
{
    if (!DisplayReachable())
        throw std::runtime_error("cannot open the window: no display (use --convert to convert from a terminal)");
    // QApplication keeps this reference, so the count has to outlive it.
    return argumentCount;
}

}

TNativeApplication::TNativeApplication()
    : QApplication(CheckedArgumentCount(), qtArguments)
{
    // The program's own icon, for every window; the desktop entry names the same.
    setWindowIcon(QIcon(QStringLiteral(":/pairvane.svg")));
    setDesktopFileName(QStringLiteral("org.pairvane.Pairvane"));
}

void TNativeApplication::Watch(QWidget* mainWindow)
{
    if (mainWindow_ != nullptr)
        mainWindow_->removeEventFilter(this);
    mainWindow_ = mainWindow;
    if (mainWindow_ != nullptr)
        mainWindow_->installEventFilter(this);
}

bool TNativeApplication::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == mainWindow_ && event->type() == QEvent::Close && !Application().MayCloseMainForm()) {
        event->ignore();
        return true;
    }
    return QApplication::eventFilter(watched, event);
}

TApplication::TApplication()
    : native_(std::make_unique<TNativeApplication>())
{
    instance = this;
}

TApplication::~TApplication()
{
    instance = nullptr;
}

std::string TApplication::Title() const
{
    return TitleFromFileName(FromQString(QFileInfo(QCoreApplication::applicationFilePath()).fileName()));
}

int TApplication::Run(TForm& mainForm)
{
    mainForm_ = &mainForm;
    // A request left over from an earlier run is cleared before and after, so it neither
    // suppresses this run's modal windows nor outlives the loop.
    RequestMet();
    native_->Watch(&mainForm.Native().Window());
    mainForm.Native().Window().show();
    const int result = QApplication::exec();
    native_->Watch(nullptr);
    mainForm_ = nullptr;
    RequestMet();
    return result;
}

void TApplication::ProcessMessages()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TApplication::ShowException(const std::exception& error)
{
    // The error box gets the default pointer even under an hourglass, and the previous one back
    // afterwards.
    const TDefaultCursorWhileOpen defaultCursor;
    ShowErrorBox(ToQString(Title()), QString::fromLocal8Bit(ErrorDisplayText(error.what())),
                 mainForm_ != nullptr ? &mainForm_->Native().Window() : nullptr);
}

void TApplication::EndNow()
{
    QCoreApplication::exit(0);
}

TApplication& Application()
{
    return *instance;
}

std::string LowerCase(const std::string& text)
{
    return FromQString(ToQString(text).toLower());
}
