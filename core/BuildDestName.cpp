#include "BuildDestName.h"

namespace {

// A backslash is a separator on Windows only; elsewhere it may be part of a name.
#ifdef _WIN32
constexpr const char* FolderSeparators = "/\\";
#else
constexpr const char* FolderSeparators = "/";
#endif

}

std::string BuildDestName(const std::string& sourcePath)
{
    if (sourcePath.empty())
        return {};

    const std::size_t lastSeparator = sourcePath.find_last_of(FolderSeparators);
    const std::size_t nameStart = lastSeparator == std::string::npos ? 0 : lastSeparator + 1;
    const std::size_t firstStop = sourcePath.find('.', nameStart);
    return sourcePath.substr(0, firstStop) + "-OUT.bin";
}
