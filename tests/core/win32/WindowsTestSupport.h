#pragma once

#include <string>
#include <windows.h>

// The tests' own conversions and system texts, made with the system's calls
// rather than the program's, so that the two are checked against each other.
std::wstring TestWide(const std::string& utf8);
std::string TestUtf8(const std::wstring& wide);

// FormatMessageW's text in UTF-8, with its trailing blanks, line ends and full stops cut.
std::string SystemMessage(DWORD code);

// GetFullPathNameW's path, as the messages name a file.
std::string FullPathOf(const std::string& path);

// The \\?\ form, which reaches a file past 260 characters.
std::wstring LongForm(const std::string& path);
