#pragma once

#include <string>

// The window, until it is closed; with the file chosen at start when source is not empty.
int RunWindow(const std::string& source);
