#include "WindowMain.h"

#include "platform/Application.h"
#include "ufrmMain.h"

#include "FullPath.h"
#include "win32/WideText.h"

#include <commctrl.h>

int RunWindow(const std::string& source)
{
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);
    TfrmMain frmMain;
    // Taken against the folder the program started in, and shown so.
    if (!source.empty())
        frmMain.OpenSourceWhenShown(Utf16(FullPath(source)));
    return Application().Run(frmMain);
}
