/*
 * Owns a POSIX descriptor and moves bytes through it: ReadFully and WriteFully loop until every
 * byte has passed, retrying calls a signal interrupted.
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

bool FileDescriptor::Close() noexcept
{
    const int fd = fd_;
    // Cleared before close, so the destructor never closes it again, even when close fails.
    fd_ = -1;
    return ::close(fd) == 0;
}

void ReadFully(int fd, std::uint8_t* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t got = ::read(fd, data, size);
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means the file ended before size bytes came.
        if (got <= 0)
            throw EReadError();
        data += got;
        size -= static_cast<std::size_t>(got);
    }
}

void WriteFully(int fd, const std::uint8_t* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            throw EWriteError();
        data += put;
        size -= static_cast<std::size_t>(put);
    }
}
