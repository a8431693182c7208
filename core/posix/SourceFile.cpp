#include "SourceFileState.h"

#include "StreamErrors.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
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

// The kernel makes these files' content as they are read: the length they
// report (none on procfs, a page on sysfs) says nothing of it.
bool MadeAsRead(int file)
{
    struct statfs info {};
    return ::fstatfs(file, &info) == 0 && (info.f_type == PROC_SUPER_MAGIC || info.f_type == SYSFS_MAGIC);
}

}

TSourceFile::TSourceFile(const std::string& path)
    // Without O_NONBLOCK a pipe with no writer would hold the program at open for good.
    : state_(
          std::make_unique<State>(FileDescriptor(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC))))
{
    State& s = *state_;
    if (!s.file_) {
        const int error = errno;
        struct stat info {};
        // A socket cannot be opened at all; say what it is rather than ENXIO's words.
        if (error == ENXIO && ::stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode))
            throw EFOpenError(path, NotAFileReason(info.st_mode));
        throw EFOpenError(path, error);
    }
    struct stat info {};
    if (::fstat(s.file_.get(), &info) != 0)
        throw EFOpenError(path, errno);
    if (S_ISREG(info.st_mode)) {
        // Read to its end, whatever length it reports.
        if (MadeAsRead(s.file_.get()))
            return;
        s.watched_ = true;
        // Only a file that holds less room than its length can have holes: others are not asked.
        dataEnd_ = std::int64_t{info.st_blocks} * 512 < info.st_size ? 0 : NoHole;
        s.opened_ = info;
        length_ = info.st_size;
        return;
    }
    if (!S_ISBLK(info.st_mode))
        throw EFOpenError(path, NotAFileReason(info.st_mode));
    // A block device's length is where its end is.
    const off_t end = ::lseek(s.file_.get(), 0, SEEK_END);
    if (end < 0 || ::lseek(s.file_.get(), 0, SEEK_SET) != 0)
        throw EFOpenError(path, errno);
    length_ = end;
}

TSourceFile::~TSourceFile() = default;

std::size_t TSourceFile::Read(std::uint8_t* buffer, std::size_t size)
{
    std::size_t got = 0;
    while (got < size) {
        const std::size_t more = ReadSome(state_->file_.get(), buffer + got, size - got);
        if (more == 0)
            break;
        got += more;
    }
    read_ += static_cast<std::int64_t>(got);
    if (got < size) {
        state_->CheckUnchanged();
        if (read_ < length_)
            throw EReadError();
    }
    return got;
}

// Every write and cut sets the modification time. Watching the writes
// themselves (inotify) would also tell one made in the same tick of the clock
// as the last before the start, but letting go of a watch costs milliseconds:
// a sixth of a 16 MiB conversion.
void TSourceFile::State::CheckUnchanged() const
{
    struct stat now {};
    if (watched_
        && (::fstat(file_.get(), &now) != 0 || !SameContentMarks(now, opened_)))
        throw EReadError("the source changed while it was read");
}
