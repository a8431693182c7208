#include "Application.h"

#include "MessageBox.h"
#include "Screen.h"

#include "StreamErrors.h"

#include <QCloseEvent>
#include <QDialog>
#include <QFileInfo>
#include <QIcon>

TApplication::TApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
    // The program's own icon, for every window; the desktop entry names the same.
    setWindowIcon(QIcon(QStringLiteral(":/pairvane.svg")));
    setDesktopFileName(QStringLiteral("org.pairvane.Pairvane"));
}

QString TApplication::Title() const
{
    return TitleFromExecutable(applicationFilePath());
}

int TApplication::Run(QWidget& mainForm)
{
    mainForm_ = &mainForm;
    RequestMet();
    mainForm.installEventFilter(this);
    mainForm.show();
    const int result = exec();
    mainForm.removeEventFilter(this);
    mainForm_ = nullptr;
    return result;
}

void TApplication::ProcessMessages()
{
    processEvents(QEventLoop::AllEvents);
}

int TApplication::ShowModal(QDialog& dialog)
{
    if (Terminated())
        return QDialog::Rejected;
    const TDefaultCursorWhileOpen defaultCursor;
    return dialog.exec();
}

void TApplication::ShowException(const std::exception& error)
{
    const TDefaultCursorWhileOpen defaultCursor;
    ShowErrorBox(Title(), QString::fromLocal8Bit(ErrorDisplayText(error.what())), mainForm_);
}

bool TApplication::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == mainForm_ && event->type() == QEvent::Close && !MayEndNow()) {
        event->ignore();
        return true;
    }
    return QApplication::eventFilter(watched, event);
}

void TApplication::EndNow()
{
    QCoreApplication::exit(0);
}

TApplication& Application()
{
    return *static_cast<TApplication*>(QCoreApplication::instance());
}

QString TitleFromExecutable(const QString& executablePath)
{
    const QString name = QFileInfo(executablePath).fileName().section(QLatin1Char('.'), 0, 0);
    return name.left(1) + name.mid(1).toLower();
}
