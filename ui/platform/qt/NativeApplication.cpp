/*
 * Qt's application object for the program: it checks for a display before Qt starts, sets the
 * program's icon and desktop name, installs the form accessibility, runs the loop over the main
 * form and shows message boxes owned by the main window. While Run is in the loop, the main
 * window's close events pass through a filter that can refuse them.
 */
#include "NativeApplication.h"

#include "Accessibility.h"
#include "Display.h"
#include "Forms.h"
#include "MessageBox.h"
#include "NativeForm.h"
#include "QtText.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QIcon>

#include <stdexcept>

namespace {

// Qt is given only the program's name: the program reads its arguments itself.
int argumentCount = 1;
char programName[] = "pairvane";
char* qtArguments[] = {programName, nullptr};

// Without a display Qt would abort with a core dump.
int& CheckedArgumentCount()
{
    // Called from the constructor's argument list, so the check runs before QApplication's
    // constructor, which needs the display.
    if (!DisplayReachable())
        throw std::runtime_error("cannot open the window: no display (use --convert to convert from a terminal)");
    return argumentCount;
}

}

TNativeApplication::TNativeApplication()
    : QApplication(CheckedArgumentCount(), qtArguments)
{
    // The program's own icon, for every window; the desktop entry names the same.
    setWindowIcon(QIcon(QStringLiteral(":/pairvane.svg")));
    setDesktopFileName(QStringLiteral("org.pairvane.Pairvane"));
    InstallFormAccessibility();
}

std::string TNativeApplication::ExecutableFileName() const
{
    return FromQString(QFileInfo(applicationFilePath()).fileName());
}

int TNativeApplication::Run(TForm& mainForm)
{
    // The filter is installed before the window is shown and removed once the loop returns, so
    // only closes during this run are watched.
    mainWindow_ = &mainForm.Native().Window();
    mainWindow_->installEventFilter(this);
    mainWindow_->show();
    const int result = exec();
    mainWindow_->removeEventFilter(this);
    mainWindow_ = nullptr;
    return result;
}

void TNativeApplication::ProcessMessages()
{
    processEvents(QEventLoop::AllEvents);
}

void TNativeApplication::Quit()
{
    exit(0);
}

void TNativeApplication::ShowBox(TBoxKind kind, const std::string& caption, const std::string& text)
{
    // Outside Run the owner is null, so the box then has no parent window.
    ShowMessageBox(ToQString(caption), ToQString(text), kind == TBoxKind::Error ? QMessageBox::Critical : QMessageBox::Information,
                   mainWindow_);
}

bool TNativeApplication::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == mainWindow_ && event->type() == QEvent::Close && !Application().MayCloseMainForm()) {
        // Ignoring the close keeps the main window open; any other object or event goes on to Qt.
        event->ignore();
        return true;
    }
    return QApplication::eventFilter(watched, event);
}

std::string LowerCase(const std::string& text)
{
    return FromQString(ToQString(text).toLower());
}
