/*
 * Pipe servers for tests. TestPipeReader drains one connection on a thread, keeping its length,
 * its first MiB and its last three bytes. TestIdlePipe takes a writer and either drops it at once
 * or holds it without reading. Names are unique per process and per object, and each destructor
 * frees a thread still waiting in ConnectNamedPipe by connecting to the pipe itself, then joins
 * it.
 */
#include "TestPipeReader.h"

#include "WindowsTestSupport.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <utility>

namespace {

constexpr std::size_t HeadSize = 1 << 20;

std::string UniquePipeName()
{
    // Atomic, so pipes made on different threads still get distinct numbers.
    static std::atomic<int> made = 0;
    return "\\\\.\\pipe\\pairvane-test-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(made++);
}

HANDLE OneInstance(const std::string& name)
{
    // With a single instance, a second client finds the pipe busy rather than getting a new
    // instance.
    const HANDLE server = ::CreateNamedPipeW(TestWide(name).c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0, 0, 0, nullptr);
    if (server == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot make the pipe " + name);
    return server;
}

}

TestPipeReader::TestPipeReader(Start start)
    : name_(UniquePipeName()),
      server_(OneInstance(name_))
{
    if (start == Start::Free) {
        Read();
        return;
    }
    // Busy: the test's own client holds the only instance, and no reading thread runs until
    // Free().
    client_ = ::CreateFileW(TestWide(name_).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (client_ == INVALID_HANDLE_VALUE) {
        ::CloseHandle(server_);
        throw std::runtime_error("cannot take the pipe " + name_);
    }
}

void TestPipeReader::Free()
{
    ::CloseHandle(std::exchange(client_, nullptr));
    ::CloseHandle(server_);
    // Closing the server ends the instance, so a new one must exist before a writer can connect;
    // Read then waits on it.
    server_ = OneInstance(name_);
    Read();
}

void TestPipeReader::Read()
{
    thread_ = std::thread([this] {
        // ERROR_PIPE_CONNECTED means a client came between creation and this call, which still
        // counts as connected.
        if (!::ConnectNamedPipe(server_, nullptr) && ::GetLastError() != ERROR_PIPE_CONNECTED)
            return;
        Bytes chunk(1 << 20);
        DWORD got = 0;
        while (::ReadFile(server_, chunk.data(), static_cast<DWORD>(chunk.size()), &got, nullptr) && got > 0) {
            const auto end = chunk.begin() + got;
            // head takes only what still fits under HeadSize; once 1 MiB is held, the min is 0.
            head.insert(head.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(got, HeadSize - head.size())));
            // The chunk's last bytes are appended and last is cut back to three. With last {1,2,3}
            // and a chunk ending 4 5, it becomes {1,2,3,4,5}, then {3,4,5}.
            last.insert(last.end(), end - std::min<DWORD>(got, 3), end);
            last.erase(last.begin(), last.end() - static_cast<std::ptrdiff_t>(std::min<std::size_t>(last.size(), 3)));
            count += got;
        }
    });
}

TestPipeReader::~TestPipeReader()
{
    Finish();
    if (client_)
        ::CloseHandle(client_);
    ::CloseHandle(server_);
}

void TestPipeReader::Finish()
{
    if (!thread_.joinable())
        return;
    // Opening and closing at once frees a thread still in ConnectNamedPipe, whose ReadFile then
    // ends. If a writer holds the instance, this open fails and is ignored.
    const HANDLE client = ::CreateFileW(TestWide(name_).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (client != INVALID_HANDLE_VALUE)
        ::CloseHandle(client);
    thread_.join();
}

TestIdlePipe::TestIdlePipe(LetGo letGo)
    : name_(UniquePipeName()),
      server_(OneInstance(name_))
{
    if (letGo == LetGo::Never)
        return;
    watcher_ = std::thread([this] {
        if (!::ConnectNamedPipe(server_, nullptr) && ::GetLastError() != ERROR_PIPE_CONNECTED)
            return;
        // Set before the disconnect that fails the writer's write.
        broken_ = true;
        ::DisconnectNamedPipe(server_);
    });
}

TestIdlePipe::~TestIdlePipe()
{
    if (watcher_.joinable()) {
        // A writer that never came: the watcher is let out of its wait by a connection of our own.
        const HANDLE client = ::CreateFileW(TestWide(name_).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (client != INVALID_HANDLE_VALUE)
            ::CloseHandle(client);
        watcher_.join();
    }
    ::CloseHandle(server_);
}
