#pragma once

#include "CommandLine.h"

// Converts every source of the command line with the same load, swap and
// save as the window's Go, going on after a failure; each failure is one line
// on standard error. The exit status: 0 when all were converted, 1 otherwise.
int ConvertFromTerminal(const TCommandLine& line);
