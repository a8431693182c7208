#include "CommandLine.h"
#include "TerminalConversion.h"

#include "FullPath.h"
#include "StandardDescriptors.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace {

// The window is a program of its own in the program's private folder, so that
// a conversion from a terminal never loads Qt. It is found from the program's
// own file, never by a search, and exec keeps the process.
int ShowWindow(char** argv, const TCommandLine& line)
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::string window = (self.parent_path() / PAIRVANE_WINDOW_PROGRAM).lexically_normal().string();
    // Taken against the folder the program started in, and shown so.
    const std::string source = line.source.empty() ? std::string() : FullPath(line.source);
    if (!error) {
        char* windowArgv[] = {argv[0], source.empty() ? nullptr : const_cast<char*>(source.c_str()), nullptr};
        ::execv(window.c_str(), windowArgv);
        error.assign(errno, std::generic_category());
    }
    std::fprintf(stderr, "pairvane: cannot show the window: %s: %s\n", window.c_str(), error.message().c_str());
    return 1;
}

}

int main(int argc, char** argv)
{
    ReserveStandardDescriptors();
    // Past a file size limit, or to a reader gone early, a write should fail
    // and say so, not end the program.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    const TCommandLine line = ParseCommandLine(argc, argv);
    int status = line.exitStatus;
    switch (line.mode) {
    case TCommandLine::Mode::Done:
        break;
    case TCommandLine::Mode::Convert:
        status = ConvertFromTerminal(line);
        break;
    case TCommandLine::Mode::Window:
        status = ShowWindow(argv, line);
        break;
    }
    return CloseStandardOutput(status);
}
