#include "WindowModule.h"

#include "platform/Application.h"
#include "ufrmMain.h"

#include <QFile>
#include <QTimer>

extern "C" __attribute__((visibility("default"))) int RunWindow(char** argv, const char* source)
{
    // The arguments are read; Qt is given only the program's name.
    int qtArgc = 1;
    TApplication application(qtArgc, argv);
    TfrmMain frmMain;
    if (*source != '\0') {
        const QString path = QFile::decodeName(source);
        QTimer::singleShot(0, &frmMain, [&frmMain, path] { frmMain.OpenSource(path); });
    }
    return application.Run(frmMain);
}
