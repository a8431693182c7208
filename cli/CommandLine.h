#pragma once

#include <string>
#include <vector>

// What the program was asked to do by its arguments.
struct TCommandLine {
    enum class Mode {
        Window,  // the window, with source the file chosen at start when not empty
        Convert, // the conversion of sources, without a window
        Done,    // help, version or a usage error, already printed; exitStatus says which
    };
    Mode mode = Mode::Window;
    int exitStatus = 0;
    std::string source;
    std::vector<std::string> sources;
    std::string output;
    bool verbose = false;
};

constexpr int ExitUsage = 2;

// GNU-style: long options with "=" or a separate value, short ones grouped,
// "--" ends the options. Help and version go to standard output, usage errors
// to standard error with a hint to --help.
TCommandLine ParseCommandLine(int argc, char** argv);

// Closes standard output at the end, as GNU tools do: what could not be
// written there, help and version as much as the --verbose lines, is reported
// as a write error and makes the status 1; otherwise the status stays as it is.
int CloseStandardOutput(int status);
