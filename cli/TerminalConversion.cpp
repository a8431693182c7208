#include "TerminalConversion.h"

#include "BuildDestName.h"
#include "ConvertFile.h"
#include "FullPath.h"
#include "StreamErrors.h"

#include <cstdio>
#include <map>

namespace {

constexpr int ExitFailure = 1;

void Report(const std::string& message)
{
    std::fprintf(stderr, "pairvane: %s\n", ErrorDisplayText(message).c_str());
}

}

int ConvertFromTerminal(const TCommandLine& line)
{
    int status = 0;
    // Each destination by its full path, with the source that wrote it.
    std::map<std::string, std::string> written;
    for (const std::string& source : line.sources) {
        const std::string destination = line.output.empty() ? BuildDestName(source) : line.output;
        const auto [earlier, isNew] = written.emplace(FullPath(destination), source);
        if (!isNew) {
            Report("Cannot create file \"" + earlier->first + "\". It is already the destination of \""
                   + FullPath(earlier->second) + "\"");
            status = ExitFailure;
            continue;
        }
        try {
            ConvertFile(source, destination);
        } catch (const std::exception& error) {
            // A destination that was never written may be taken by a later source.
            written.erase(FullPath(destination));
            Report(error.what());
            status = ExitFailure;
            continue;
        }
        if (line.verbose)
            std::printf("%s -> %s\n", source.c_str(), destination.c_str());
    }
    return status;
}
