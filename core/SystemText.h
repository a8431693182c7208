#pragma once

#include <string>

// The system's own words for a failure, untrimmed: strerror's for an errno
// value; on Windows FormatMessageW's for a GetLastError() code, in the user's
// language, as UTF-8.
std::string SystemText(int errorNumber);
