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
// last three. A busy one has its instance taken by a client of the test's own
// first, so that every other writer finds it busy until Free().
class TestPipeReader {
public:
    enum class Start { Free, Busy };

    explicit TestPipeReader(Start start = Start::Free);
    ~TestPipeReader();
    TestPipeReader(const TestPipeReader&) = delete;
    TestPipeReader& operator=(const TestPipeReader&) = delete;

    const std::string& Name() const { return name_; }
    // Lets the test's client go and makes the instance anew: by its return the
    // pipe takes a writer, whose connection is then read.
    void Free();
    // Waits for the first connection's end; one that never came is made
    // empty here, so that a writer that never connected is seen, not waited for.
    void Finish();

    std::int64_t count = 0;
    Bytes head;
    Bytes last;

private:
    void Read();

    std::string name_;
    void* server_;
    void* client_ = nullptr;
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
