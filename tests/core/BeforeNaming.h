#pragma once

#include <functional>
#include <string>

// Runs the action once, just before the next link or rename that would give a
// file this name (as the call gives it, relative to its folder): as another
// program acting in the instant between a save's last look and its naming.
// The test program takes those calls over from the C library for it.
void BeforeNaming(const std::string& name, std::function<void()> action);
