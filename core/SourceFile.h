#pragma once

#include "Pump.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// A file opened to be read through once, from its first byte to its end. Only
// what holds its bytes until they are read and tells how many (a file or a
// block device) is taken; a pipe, socket or character device may never end.
// Any length the file system holds. Throws EFOpenError naming the path.
class TSourceFile {
public:
    explicit TSourceFile(const std::string& path);
    ~TSourceFile();
    TSourceFile(const TSourceFile&) = delete;
    TSourceFile& operator=(const TSourceFile&) = delete;

    // Fills the buffer, or as much of it as is left: a count below size means
    // the end. A file that ends before the length it had when opened, or that
    // another program changed while it was read, is EReadError at the end.
    std::size_t Read(std::uint8_t* buffer, std::size_t size);

private:
    // What each system holds of the open file, in its own source.
    struct State;
    std::unique_ptr<State> state_;
};

// Reads the file through, as the conversion would, and forgets it: a file that
// cannot be converted says so at once. PumpMessages is called between chunks.
void CheckReadable(const std::string& path, TPump& PumpMessages = NoPump());
