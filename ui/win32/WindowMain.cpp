#include "WindowMain.h"

#include "Application.h"
#include "ufrmMain.h"

#include "FullPath.h"
#include "win32/WideText.h"

#include <commctrl.h>

#include <cstdio>
#include <stdexcept>

int RunWindow(const std::string& source)
{
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);
    try {
        TfrmMain frmMain;
        // Taken against the folder the program started in, and shown so.
        if (!source.empty())
            frmMain.OpenSourceWhenShown(Utf16(FullPath(source)));
        return Application().Run(frmMain);
    } catch (const std::runtime_error& error) {
        // Without a desktop to show it on, as a service or under Wine without a display.
        std::fprintf(stderr, "pairvane: %s\n", error.what());
        return 1;
    }
}
