/*
 * Picks the program's mode from its command line: stop at once with the parser's status, convert
 * files in the console, or open the window. Whichever runs, its exit status goes through
 * CloseStandardOutput.
 */
#include "win32/Arguments.h"
#include "CommandLine.h"
#include "win32/ConsoleOutput.h"
#include "TerminalConversion.h"
#include "WindowMain.h"

#include <cstdlib>

int main()
{
    // Kept in scope for all of main, whichever mode runs.
    const TConsoleOutput console;
    // The C runtime's getopt names the program in its messages by the runtime's own argv.
    __argv[0] = const_cast<char*>("pairvane");
    std::vector<std::string> arguments = CommandLineArguments();
    // The pointers point into the strings in arguments, which lives until main returns. The
    // trailing null ends the array as a C argv does.
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    TCommandLine line = ParseCommandLine(static_cast<int>(arguments.size()), argv.data());
    int status = line.exitStatus;
    switch (line.mode) {
    case TCommandLine::Mode::Done:
        break;
    case TCommandLine::Mode::Convert:
        // Wildcards are expanded only for console conversion; the window takes its single source
        // as given.
        line.sources = ExpandWildcards(line.sources);
        status = ConvertFromTerminal(line);
        break;
    case TCommandLine::Mode::Window:
        status = RunWindow(line.source);
        break;
    }
    return CloseStandardOutput(status);
}
