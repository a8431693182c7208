#include "Program.h"

#include "FullPath.h"
#include "StandardDescriptors.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <unistd.h>

struct TProgram::System {
    int argc;
    char** argv;
};

TProgram::TProgram(int argc, char** argv)
{
    ReserveStandardDescriptors();
    // Past a file size limit, or to a reader gone early, a write should fail
    // and say so, not end the program.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    system_ = std::make_unique<System>(System{argc, argv});
}

TProgram::~TProgram() = default;

int TProgram::ArgumentCount() const
{
    return system_->argc;
}

char** TProgram::Arguments()
{
    return system_->argv;
}

// The shell has expanded them.
std::vector<std::string> TProgram::ExpandSources(const std::vector<std::string>& sources) const
{
    return sources;
}

// The window is a program of its own in the program's private folder, so that
// a conversion from a terminal never loads Qt. It is found from the program's
// own file, never by a search, and exec keeps the process.
int TProgram::ShowWindow(const std::string& source) const
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::string window = (self.parent_path() / PAIRVANE_WINDOW_PROGRAM).lexically_normal().string();
    // Taken against the folder the program started in, and shown so.
    const std::string fullSource = source.empty() ? std::string() : FullPath(source);
    if (!error) {
        char* windowArgv[] = {system_->argv[0], fullSource.empty() ? nullptr : const_cast<char*>(fullSource.c_str()), nullptr};
        ::execv(window.c_str(), windowArgv);
        error.assign(errno, std::generic_category());
    }
    std::fprintf(stderr, "pairvane: cannot show the window: %s: %s\n", window.c_str(), error.message().c_str());
    return 1;
}
