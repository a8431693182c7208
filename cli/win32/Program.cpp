#include "Program.h"

#include "Arguments.h"
#include "ConsoleOutput.h"
#include "WindowMain.h"

#include <cstdlib>

struct TProgram::System {
    TConsoleOutput console;
    std::vector<std::string> arguments;
    std::vector<char*> argv;
};

// main's argv is in the ANSI code page, which cannot spell every name: the
// arguments come from the wide command line instead.
TProgram::TProgram(int, char**)
    : system_(std::make_unique<System>())
{
    // The C runtime's getopt names the program in its messages by the runtime's own argv.
    __argv[0] = const_cast<char*>("pairvane");
    system_->arguments = CommandLineArguments();
    for (std::string& argument : system_->arguments)
        system_->argv.push_back(argument.data());
    system_->argv.push_back(nullptr);
}

TProgram::~TProgram() = default;

int TProgram::ArgumentCount() const
{
    return static_cast<int>(system_->arguments.size());
}

char** TProgram::Arguments()
{
    return system_->argv.data();
}

std::vector<std::string> TProgram::ExpandSources(const std::vector<std::string>& sources) const
{
    return ExpandWildcards(sources);
}

// The window is in the program itself, run in this process.
int TProgram::ShowWindow(const std::string& source) const
{
    return RunWindow(source);
}
