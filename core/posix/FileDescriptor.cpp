/*
 * Closes owned descriptors, and wraps read, write and fsync so that interruptions are retried and
 * failures are thrown as stream errors.
 */
#include "FileDescriptor.h"

#include "StreamErrors.h"

#include <cerrno>
#include <unistd.h>

FileDescriptor::~FileDescriptor()
{
    if (fd_ >= 0)
        ::close(fd_);
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept
{
    // Without this, a self-move would close the descriptor and then keep its number.
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

bool FileDescriptor::Close() noexcept
{
    const int fd = fd_;
    fd_ = -1;
    // Linux has closed the descriptor even when interrupted; a retry could close another's.
    return ::close(fd) == 0 || errno == EINTR;
}

std::size_t ReadSome(int fd, std::uint8_t* data, std::size_t size)
{
    for (;;) {
        const ssize_t got = ::read(fd, data, size);
        if (got >= 0)
            return static_cast<std::size_t>(got);
        // EINTR retries the read; zero is returned only at the end of the file.
        if (errno != EINTR)
            throw EReadError();
    }
}

void WriteFully(int fd, const std::uint8_t* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            throw EWriteError(errno);
        // A write that takes nothing would loop for good, so it counts as a failure.
        if (put == 0)
            throw EWriteError();
        data += put;
        size -= static_cast<std::size_t>(put);
    }
}

void SyncFully(int fd)
{
    while (::fsync(fd) != 0) {
        if (errno == EINVAL)
            return;
        if (errno != EINTR)
            throw EWriteError(errno);
    }
}

bool SameFile(const struct stat& a, const struct stat& b) noexcept
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool SameContentMarks(const struct stat& a, const struct stat& b) noexcept
{
    // Nanoseconds are compared too, so two writes within one second still differ where the file
    // system keeps finer times.
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}
