#include "Arguments.h"
#include "CommandLine.h"
#include "ConsoleOutput.h"
#include "TerminalConversion.h"

#include <cstdio>

int main()
{
    const TConsoleOutput console;
    std::vector<std::string> arguments = CommandLineArguments();
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    TCommandLine line = ParseCommandLine(static_cast<int>(arguments.size()), argv.data());
    switch (line.mode) {
    case TCommandLine::Mode::Done:
        return line.exitStatus;
    case TCommandLine::Mode::Convert:
        line.sources = ExpandWildcards(line.sources);
        return ConvertFromTerminal(line);
    case TCommandLine::Mode::Window:
        break;
    }
    // The window comes to Windows later; until then the terminal is all there is.
    std::fputs("pairvane: this build has no window yet; convert with --convert\n"
               "Try 'pairvane --help' for more information.\n",
               stderr);
    return ExitUsage;
}
