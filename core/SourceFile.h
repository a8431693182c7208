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

    // Where the file system keeps a hole (a run of zeros it holds no room
    // for) at the place reading has come to: moves past it and says how long
    // it was; 0 elsewhere. Holes are taken whole pairs at a time, so that none
    // splits a pair.
    std::int64_t SkipHole();
    // How much of size to read next so that the read ends where the next hole
    // starts: size itself where none is known.
    std::size_t DataAhead(std::size_t size) const noexcept;

private:
    // The file as each system holds it lives in its own sources.
    struct State;
    std::unique_ptr<State> state_;
    std::int64_t length_ = 0;
    std::int64_t read_ = 0;
    // Where data starts after a hole, and where it ends in the next one (found
    // from that start; -1 for none), in whole pairs. A pair half in a hole is
    // data; a lone last byte in one is a zero either way.
    std::int64_t PairStart(std::int64_t data) const noexcept;
    void DataEndsAt(std::int64_t data, std::int64_t hole) noexcept;

    // Where the data being read ends in a hole, a pair's start: NoHole where
    // none lies ahead or the file tells none, 0 until the first look.
    static constexpr std::int64_t NoHole = INT64_MAX;
    std::int64_t dataEnd_ = NoHole;
};

// Reads the file through, as the conversion would, and forgets it: a file that
// cannot be converted says so at once. PumpMessages is called between chunks.
void CheckReadable(const std::string& path, TPump& PumpMessages = NoPump());
