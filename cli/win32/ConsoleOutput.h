#pragma once

#include <memory>

// While it lives, what the program prints to standard output and error (UTF-8
// bytes, through the C runtime) reaches a console through WriteConsoleW,
// which shows every letter whatever the console's code page; a redirected
// stream gets the bytes as they are. Both streams are binary: "\n" stays "\n",
// as on Linux. Both go through one relay, so that they keep their order.
class TConsoleOutput {
public:
    TConsoleOutput();
    ~TConsoleOutput();
    TConsoleOutput(const TConsoleOutput&) = delete;
    TConsoleOutput& operator=(const TConsoleOutput&) = delete;

private:
    struct Relay;
    std::unique_ptr<Relay> relay_;
};
