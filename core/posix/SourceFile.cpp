#include "SourceFile.h"

#include "StreamErrors.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string NotAFileReason(mode_t mode)
{
    if (S_ISDIR(mode))
        return "Is a directory";
    if (S_ISFIFO(mode))
        return "Is a pipe, not a file";
    if (S_ISSOCK(mode))
        return "Is a socket, not a file";
    return "Is a character device, not a file";
}

// A regular file's length, or a block device's. A file that reports less (as
// procfs does) is still read to its end.
std::int64_t LengthOf(int file, const std::string& path)
{
    struct stat info {};
    if (::fstat(file, &info) != 0)
        throw EFOpenError(path, errno);
    if (S_ISREG(info.st_mode))
        return info.st_size;
    if (!S_ISBLK(info.st_mode))
        throw EFOpenError(path, NotAFileReason(info.st_mode));
    const off_t end = ::lseek(file, 0, SEEK_END);
    if (end < 0 || ::lseek(file, 0, SEEK_SET) != 0)
        throw EFOpenError(path, errno);
    return end;
}

}

TSourceFile::TSourceFile(const std::string& path)
    // Without O_NONBLOCK a pipe with no writer would hold the program at open for good.
    : file_(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC))
{
    if (!file_) {
        const int error = errno;
        struct stat info {};
        // A socket cannot be opened at all; say what it is rather than ENXIO's words.
        if (error == ENXIO && ::stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode))
            throw EFOpenError(path, NotAFileReason(info.st_mode));
        throw EFOpenError(path, error);
    }
    length_ = LengthOf(file_.get(), path);
}

std::size_t TSourceFile::Read(std::uint8_t* buffer, std::size_t size)
{
    std::size_t got = 0;
    while (got < size) {
        const std::size_t more = ReadSome(file_.get(), buffer + got, size - got);
        if (more == 0)
            break;
        got += more;
    }
    read_ += static_cast<std::int64_t>(got);
    if (got < size && read_ < length_)
        throw EReadError();
    return got;
}
