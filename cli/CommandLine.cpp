#include "CommandLine.h"

#ifdef _WIN32
#include "SystemText.h"
#endif

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <getopt.h>
#include <string_view>
#include <vector>

namespace {

constexpr const char* Program = "pairvane";

constexpr const char* Help = R"(Usage: pairvane [FILE]
  or:  pairvane --convert [--output DEST] SOURCE...
Swap the two bytes of every pair of bytes in a file, such as a ROM image of
16-bit words, turning it from one byte order into the other.

With no SOURCE or with FILE, open the window, with FILE chosen as the source.

  -c, --convert        convert each SOURCE without a window, one after another,
                         each to its suggested name (game.v64 becomes
                         game-OUT.bin beside it)
  -o, --output=DEST    with one SOURCE only, write it to DEST instead;
                         DEST may be SOURCE itself, to convert it in place
  -v, --verbose        print SOURCE -> DEST for each file converted
      --help           display this help and exit
      --version        output version information and exit

A destination is replaced only once its new content is completely written.
A lone last byte of an odd-length file is kept as it is.

Exit status:
 0  if every file was converted,
 1  if any file could not be converted (each failure is reported),
      or standard output could not be written,
 2  if the command line is wrong.
)";

// As GNU programs say it: the licence and its lack of warranty with the version.
constexpr const char* VersionText = "pairvane " PAIRVANE_VERSION "\n" PAIRVANE_COPYRIGHT "\n"
                                    "License MIT: <https://opensource.org/license/mit>.\n"
                                    "This is free software: you are free to change and redistribute it.\n"
                                    "There is NO WARRANTY, to the extent permitted by law.\n";

enum LongOnly { HelpOption = 256, VersionOption };

#ifdef _WIN32
// Windows programs are asked for their help by "/?" as well. The operands come
// in their places among the options (the leading '-'), so that a "/?" after
// "--", or as --output's value, is still a name.
constexpr const char* OptionLetters = "-co:v";
constexpr int InPlaceOperand = 1;
constexpr std::string_view SystemHelp = "/?";
#else
constexpr const char* OptionLetters = "co:v";
#endif

TCommandLine Done(int exitStatus)
{
    TCommandLine line;
    line.mode = TCommandLine::Mode::Done;
    line.exitStatus = exitStatus;
    return line;
}

TCommandLine PrintHelp()
{
    std::fputs(Help, stdout);
    return Done(0);
}

void PrintHint()
{
    std::fprintf(stderr, "Try '%s --help' for more information.\n", Program);
}

// The system's words for why standard output could not be written, or empty.
// On Windows the C runtime's errno is a guess of its own (a pipe with no
// reader is "Invalid argument"); the system's code, kept from the failed write
// whichever call made it, is _doserrno.
std::string WriteFailureReason([[maybe_unused]] int errorNumber)
{
#ifdef _WIN32
    return _doserrno != 0 ? SystemReason(static_cast<int>(_doserrno)) : std::string();
#else
    return errorNumber != 0 ? std::strerror(errorNumber) : std::string();
#endif
}

TCommandLine UsageError(const std::string& message)
{
    std::fprintf(stderr, "%s: %s\n", Program, message.c_str());
    PrintHint();
    return Done(ExitUsage);
}

}

TCommandLine ParseCommandLine(int argc, char** argv)
{
    static const option Options[] = {
        {"convert", no_argument, nullptr, 'c'},
        {"output", required_argument, nullptr, 'o'},
        {"verbose", no_argument, nullptr, 'v'},
        {"help", no_argument, nullptr, HelpOption},
        {"version", no_argument, nullptr, VersionOption},
        {nullptr, 0, nullptr, 0},
    };
    TCommandLine line;
    bool convert = false;
    bool output = false;
    // getopt reorders its arguments and names the program by the first: a copy,
    // under the program's name rather than the path it was started by.
    std::vector<char*> arguments{const_cast<char*>(Program)};
    if (argc > 1)
        arguments.insert(arguments.end(), argv + 1, argv + argc);
    const int count = static_cast<int>(arguments.size());
    // getopt keeps its place between calls; a fresh parse starts from the first argument.
    optind = 0;
    opterr = 1;
    for (int option = 0; (option = ::getopt_long(count, arguments.data(), OptionLetters, Options, nullptr)) != -1;) {
        switch (option) {
#ifdef _WIN32
        case InPlaceOperand:
            if (optarg == SystemHelp)
                return PrintHelp();
            line.sources.emplace_back(optarg);
            break;
#endif
        case 'c':
            convert = true;
            break;
        case 'o':
            // As sort does: the same DEST again changes nothing, another one would silently win.
            if (output && line.output != optarg)
                return UsageError("multiple output files specified");
            output = true;
            line.output = optarg;
            break;
        case 'v':
            line.verbose = true;
            break;
        case HelpOption:
            return PrintHelp();
        case VersionOption:
            std::fputs(VersionText, stdout);
            return Done(0);
        default:
            // getopt has said what is wrong, in its own words.
            PrintHint();
            return Done(ExitUsage);
        }
    }
    for (int i = optind; i < count; ++i)
        line.sources.emplace_back(arguments[static_cast<std::size_t>(i)]);

    if (!convert) {
        if (output || line.verbose)
            return UsageError("--output and --verbose need --convert");
        if (line.sources.size() > 1)
            return UsageError("the window opens one FILE at most");
        if (!line.sources.empty())
            line.source = line.sources.front();
        line.sources.clear();
        return line;
    }
    if (line.sources.empty())
        return UsageError("no SOURCE to convert");
    if (output && line.sources.size() != 1)
        return UsageError("--output takes exactly one SOURCE");
    if (output && line.output.empty())
        return UsageError("--output needs a destination");
    line.mode = TCommandLine::Mode::Convert;
    return line;
}

int CloseStandardOutput(int status)
{
    // What is still buffered is written now, so that its failure has its reason.
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    const int flushError = errno;
    const bool failedBefore = std::ferror(stdout) != 0;
    // A closed descriptor that was never written to has lost nothing.
    const bool closed = std::fclose(stdout) == 0 || errno == EBADF;
    const int closeError = errno;
    if (flushed && !failedBefore && closed)
        return status;
    // An earlier write's failure has left no reason to tell.
    const std::string reason = WriteFailureReason(!flushed ? flushError : !closed ? closeError : 0);
    if (!reason.empty())
        std::fprintf(stderr, "%s: write error: %s\n", Program, reason.c_str());
    else
        std::fprintf(stderr, "%s: write error\n", Program);
    return 1;
}
