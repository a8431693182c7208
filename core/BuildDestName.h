#pragma once

#include <string>

// The destination suggested for a source: the file name cut before its first
// full stop, with "-OUT.bin" appended. Folders are kept as they are.
std::string BuildDestName(const std::string& sourcePath);
