#pragma once

#include "TestFiles.h"

#include <cstdint>
#include <string>
#include <thread>

// A named pipe of one instance, as a program that serves one reader makes it,
// read by a thread of its own from its first connection to that connection's
// end: what came is kept as its length, its first bytes (up to 1 MiB) and its
// last three.
class TestPipeReader {
public:
    TestPipeReader();
    ~TestPipeReader();
    TestPipeReader(const TestPipeReader&) = delete;
    TestPipeReader& operator=(const TestPipeReader&) = delete;

    const std::string& Name() const { return name_; }
    // Waits for the first connection's end; one that never came is made
    // empty here, so that a writer that never connected is seen, not waited for.
    void Finish();

    std::int64_t count = 0;
    Bytes head;
    Bytes last;

private:
    std::string name_;
    void* server_;
    std::thread thread_;
};
