#include "WindowMain.h"

#include "Application.h"
#include "ufrmMain.h"

#include "FullPath.h"

#include <cstdio>
#include <stdexcept>

int RunWindow(const std::string& source)
{
    try {
        TApplication application;
        TfrmMain frmMain;
        // Taken against the folder the program started in, and shown so.
        if (!source.empty())
            frmMain.OpenSourceWhenShown(FullPath(source));
        return application.Run(frmMain);
    } catch (const std::runtime_error& error) {
        std::fprintf(stderr, "pairvane: %s\n", error.what());
        return 1;
    }
}
