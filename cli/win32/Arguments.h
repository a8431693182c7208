#pragma once

#include <string>
#include <vector>

// The program's arguments as Windows gave them (GetCommandLineW, split as
// CommandLineToArgvW splits), in UTF-8, the program's path first.
std::vector<std::string> CommandLineArguments();

// Windows leaves wildcards to the program. Each argument whose last part
// holds a '*' or '?' becomes the names it matches in its folder, in the order
// Windows lists a folder in (letters without their case), with the folder as
// it was typed; one that matches nothing stays as it is, so that it fails as a
// missing file.
std::vector<std::string> ExpandWildcards(const std::vector<std::string>& arguments);
