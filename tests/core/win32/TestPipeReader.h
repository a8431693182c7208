#pragma once

#include "TestFiles.h"

#include <atomic>
#include <cstdint>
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
// reads, so that a writer waits on it. OnceConnected: the reader lets go as
// soon as the writer is there, which fails the write however fast or slow
// the machine is, and Broken() tells that it did. Never: only the writer's
// own giving up ends the wait.
class TestIdlePipe {
public:
    enum class LetGo { OnceConnected, Never };
    explicit TestIdlePipe(LetGo letGo);
    ~TestIdlePipe();
    TestIdlePipe(const TestIdlePipe&) = delete;
    TestIdlePipe& operator=(const TestIdlePipe&) = delete;

    const std::string& Name() const { return name_; }
    bool Broken() const { return broken_; }

private:
    std::string name_;
    void* server_;
    std::atomic<bool> broken_ = false;
    std::thread watcher_;
};
