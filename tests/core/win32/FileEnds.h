#pragma once

#include "TestFiles.h"

#include <cstdint>
#include <ostream>
#include <string>

// What a large file is checked by: its length, its first two bytes and its
// last three, read without holding the rest.
struct Ends {
    std::int64_t length;
    Bytes first;
    Bytes last;
    bool operator==(const Ends&) const = default;
};

void PrintTo(const Ends& ends, std::ostream* out);

// Empty ends for a file that cannot be opened.
Ends FileEnds(const std::string& path);
