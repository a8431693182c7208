#pragma once

#include <string>

// The path expanded against the current folder, with "." and ".." steps
// resolved as text; the path as it is where it cannot be expanded.
std::string FullPath(const std::string& path);
