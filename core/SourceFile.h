#pragma once

#include "Pump.h"
#ifdef _WIN32
#include "win32/Handle.h"
#else
#include "FileDescriptor.h"

#include <sys/stat.h>
#endif

#include <cstddef>
#include <cstdint>
#include <string>

// A file opened to be read through once, from its first byte to its end. Only
// what holds its bytes until they are read and tells how many (a file or a
// block device) is taken; a pipe, socket or character device may never end.
// Any length the file system holds. Throws EFOpenError naming the path.
class TSourceFile {
public:
    explicit TSourceFile(const std::string& path);

    // Fills the buffer, or as much of it as is left: a count below size means
    // the end. A file that ends before the length it had when opened, or that
    // another program changed while it was read, is EReadError at the end.
    std::size_t Read(std::uint8_t* buffer, std::size_t size);

private:
#ifdef _WIN32
    // Let go once the end is reached, so that a conversion in place can rename over it.
    THandle file_;
#else
    // A writer is not kept out: a change is found, by the size and time it left, when the end is reached.
    void CheckUnchanged() const;

    FileDescriptor file_;
    struct stat opened_ {};
    // Only a plain file's changes can be told; a block device's and a kernel-made one's cannot.
    bool watched_ = false;
#endif
    std::int64_t length_ = 0;
    std::int64_t read_ = 0;
};

// Reads the file through, as the conversion would, and forgets it: a file that
// cannot be converted says so at once. PumpMessages is called between chunks.
void CheckReadable(const std::string& path, TPump& PumpMessages = NoPump());
