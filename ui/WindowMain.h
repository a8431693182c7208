#pragma once

#include <string>

// The window, until it is closed; with the file chosen at start when source is
// not empty. The exit status; 1, with the reason on standard error, when there
// is no desktop to show it on.
int RunWindow(const std::string& source);
