#include "BuildDestName.h"

std::string BuildDestName(const std::string& sourcePath)
{
    if (sourcePath.empty())
        return {};

    const std::size_t lastSeparator = sourcePath.rfind('/');
    const std::size_t nameStart = lastSeparator == std::string::npos ? 0 : lastSeparator + 1;
    const std::size_t firstStop = sourcePath.find('.', nameStart);
    return sourcePath.substr(0, firstStop) + "-OUT.bin";
}
