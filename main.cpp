#include "platform/Application.h"
#include "ufrmMain.h"

#include "CommandLine.h"
#include "TerminalConversion.h"

#include "FullPath.h"

#include <QFile>
#include <QTimer>

#include <csignal>

int main(int argc, char** argv)
{
    // Past a file size limit a write should fail and say so, not end the program.
    std::signal(SIGXFSZ, SIG_IGN);
    const TCommandLine line = ParseCommandLine(argc, argv);
    switch (line.mode) {
    case TCommandLine::Mode::Done:
        return line.exitStatus;
    case TCommandLine::Mode::Convert:
        // No window, so no application object: it would look for a display.
        return ConvertFromTerminal(line);
    case TCommandLine::Mode::Window:
        break;
    }

    // The arguments are read; Qt is given only the program's name.
    int qtArgc = 1;
    TApplication application(qtArgc, argv);
    TfrmMain frmMain;
    if (!line.source.empty()) {
        // Taken against the folder the program started in, and shown so.
        const QString source = QFile::decodeName(QByteArray::fromStdString(FullPath(line.source)));
        QTimer::singleShot(0, &frmMain, [&frmMain, source] { frmMain.OpenSource(source); });
    }
    return application.Run(frmMain);
}
