#pragma once

#include "TestFiles.h"

#include <algorithm>
#include <cstdint>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// A pipe as destination, with a reader that keeps the count and the last bytes.
class PipeReader {
public:
    explicit PipeReader(const std::string& path)
    {
        if (::mkfifo(path.c_str(), 0600) != 0)
            throw std::runtime_error("cannot make a pipe");
        // Open before the writer, so that its open finds a reader.
        fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ::fcntl(fd_, F_SETFL, 0);
        thread_ = std::thread([this] {
            // Linux reports no end before a writer has come, so this waits for the first one.
            pollfd ready{fd_, POLLIN, 0};
            ::poll(&ready, 1, -1);
            Bytes chunk(1 << 20);
            ssize_t got = 0;
            while ((got = ::read(fd_, chunk.data(), chunk.size())) > 0) {
                if (count == 0)
                    first.assign(chunk.begin(), chunk.begin() + std::min<ssize_t>(got, 2));
                count += static_cast<std::int64_t>(got);
                last.insert(last.end(), chunk.begin(), chunk.begin() + got);
                if (last.size() > 3)
                    last.erase(last.begin(), last.end() - 3);
            }
        });
    }
    ~PipeReader()
    {
        Finish();
    }
    // Waits for the writer to close its end.
    void Finish()
    {
        if (thread_.joinable())
            thread_.join();
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

    std::int64_t count = 0;
    Bytes first;
    Bytes last;

private:
    int fd_ = -1;
    std::thread thread_;
};
