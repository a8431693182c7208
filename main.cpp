/*
 * Parses the command line, then stops with the parser's status, converts the expanded sources from
 * the terminal, or shows the window; the status goes through CloseStandardOutput, whose result the
 * program exits with.
 */
#include "CommandLine.h"
#include "Program.h"
#include "TerminalConversion.h"

int main(int argc, char** argv)
{
    TProgram program(argc, argv);
    TCommandLine line = ParseCommandLine(program.ArgumentCount(), program.Arguments());
    int status = line.exitStatus;
    switch (line.mode) {
    case TCommandLine::Mode::Done:
        break;
    case TCommandLine::Mode::Convert:
        line.sources = program.ExpandSources(line.sources);
        status = ConvertFromTerminal(line);
        break;
    case TCommandLine::Mode::Window:
        status = program.ShowWindow(line.source);
        break;
    }
    return CloseStandardOutput(status);
}
