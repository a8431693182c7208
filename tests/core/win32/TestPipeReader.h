#pragma once

#include "TestFiles.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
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

// A named pipe of one instance whose reader takes the connection and never
// reads. So that a writer that is never given up does not hold the test for
// good, the reader lets go after patience, which fails the write; Broken()
// tells that it had to.
class TestIdlePipe {
public:
    explicit TestIdlePipe(std::chrono::seconds patience);
    ~TestIdlePipe();
    TestIdlePipe(const TestIdlePipe&) = delete;
    TestIdlePipe& operator=(const TestIdlePipe&) = delete;

    const std::string& Name() const { return name_; }
    bool Broken();

private:
    std::string name_;
    void* server_;
    std::mutex lock_;
    std::condition_variable ending_;
    bool ended_ = false;
    bool broken_ = false;
    std::thread watchdog_;
};
