#pragma once

#include <memory>
#include <string>
#include <vector>

// The program's start as its system has it, behind one face, so that main is
// the same on every system. Made first in main: it sets the process up for as
// long as it lives.
class TProgram {
public:
    TProgram(int argc, char** argv);
    ~TProgram();
    TProgram(const TProgram&) = delete;
    TProgram& operator=(const TProgram&) = delete;

    // The arguments in UTF-8, the program's own name first, for getopt to
    // read (and reorder).
    int ArgumentCount() const;
    char** Arguments();

    // The sources as the conversion takes them: where the shell leaves
    // wildcards to the program, expanded.
    std::vector<std::string> ExpandSources(const std::vector<std::string>& sources) const;

    // The window, with source chosen when not empty; the exit status.
    int ShowWindow(const std::string& source) const;

private:
    // What the program keeps of its system while it runs.
    struct System;
    std::unique_ptr<System> system_;
};
