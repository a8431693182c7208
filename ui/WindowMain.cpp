#include "Application.h"
#include "Display.h"
#include "ufrmMain.h"

#include "StandardDescriptors.h"

#include <QTimer>

#include <cstdio>

// Started by the program itself, with the full path of the file chosen at start, if any.
int main(int argc, char** argv)
{
    ReserveStandardDescriptors();
    // Without a display Qt would abort with a core dump.
    if (!DisplayReachable()) {
        std::fputs("pairvane: cannot open the window: no display (use --convert to convert from a terminal)\n", stderr);
        return 1;
    }
    // The arguments are read; Qt is given only the program's name.
    int qtArgc = 1;
    TApplication application(qtArgc, argv);
    TfrmMain frmMain;
    if (argc > 1) {
        const QByteArray path(argv[1]);
        QTimer::singleShot(0, &frmMain, [&frmMain, path] { frmMain.OpenSourceFromCommandLine(path); });
    }
    return application.Run(frmMain);
}
