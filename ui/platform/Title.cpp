#include "Application.h"

std::string TitleFromFileName(const std::string& fileName)
{
    const std::string name = fileName.substr(0, fileName.find('.'));
    if (name.empty())
        return name;
    // The first character whole, however many bytes it takes.
    std::size_t first = 1;
    while (first < name.size() && (static_cast<unsigned char>(name[first]) & 0xC0) == 0x80)
        ++first;
    return name.substr(0, first) + LowerCase(name.substr(first));
}
