#pragma once

#include <string>

// The system's own words for a failure, untrimmed: strerror's for an errno
// value; on Windows FormatMessageW's for a GetLastError() code, in the user's
// language, as UTF-8.
std::string SystemText(int errorNumber);

// The same without the blanks, line ends and full stops that end it, to go
// inside a sentence of the program's own.
inline std::string SystemReason(int errorNumber)
{
    std::string text = SystemText(errorNumber);
    while (!text.empty() && (static_cast<unsigned char>(text.back()) <= 32 || text.back() == '.'))
        text.pop_back();
    return text;
}
