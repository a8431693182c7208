#pragma once

#include <string>
#include <string_view>

// The program holds paths and texts as UTF-8; Windows takes UTF-16. A name
// may hold a lone surrogate, which no UTF-8 can say: it is carried in the
// three bytes UTF-8 would give its value (as WTF-8 does), so that every name
// Windows gives comes back to it unchanged. Bytes that are not UTF-8 become
// U+FFFD.
std::wstring Utf16(std::string_view utf8);
std::string Utf8(std::wstring_view utf16);

// GetFullPathNameW's: absolute, "." and ".." resolved as text, either slash
// read as the system reads it; the path as it is where it cannot be expanded.
std::wstring FullPathName(const std::wstring& path);

// The path as the system calls take it: absolute, normalised, and in the
// \\?\ form, which lifts the 260-character limit. Device paths (\\.\) stay.
std::wstring SystemPath(const std::string& path);

// Whether a SystemPath names a device or pipe (\\.\NUL, \\.\CON,
// \\.\pipe\...): nothing there to replace or tell apart by its number, and
// opening one may be all it takes to use it up.
bool IsDevicePath(const std::wstring& systemPath);
