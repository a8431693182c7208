#include "platform/Application.h"
#include "ufrmMain.h"

#include <csignal>

int main(int argc, char** argv)
{
    // Past a file size limit a write should fail and say so, not end the program.
    std::signal(SIGXFSZ, SIG_IGN);
    TApplication application(argc, argv);
    TfrmMain frmMain;
    return application.Run(frmMain);
}
