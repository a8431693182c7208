#include "FileReplace.h"

#include "ExtendedAttributes.h"
#include "LinkTarget.h"
#include "StreamErrors.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

constexpr std::chrono::milliseconds WaitSlice{10};

// What the new file keeps of the old one. The owner goes first: a change of
// owner clears the set-id bits that the mode then restores.
void KeepMetadata(int folder, const std::string& name, const struct stat& old, int file, const std::string& path)
{
    // An ordinary user may still give the file a group it belongs to; a refusal costs only the group.
    const uid_t owner = ::geteuid() == 0 ? old.st_uid : static_cast<uid_t>(-1);
    static_cast<void>(::fchown(file, owner, old.st_gid));
    CopyExtendedAttributes(folder, name, file);
    if (::fchmod(file, old.st_mode & 07777) != 0)
        throw EFCreateError(path, errno);
}

void SyncRename(int folder)
{
    while (::fsync(folder) != 0) {
        // File systems that cannot sync a folder say EINVAL; the rename itself has happened.
        if (errno == EINVAL)
            return;
        if (errno != EINTR)
            throw EWriteError();
    }
}

}

TFileReplacement::TFileReplacement(const std::string& path, TPump& pump)
    : path_(path)
    , pump_(pump)
    , folder_{FileDescriptor(-1), false}
    , device_(-1)
{
    const std::string target = FollowLinks(path);
    const std::string folderPath = FolderPrefix(target);
    name_ = target.substr(folderPath.size());
    if (name_.empty())
        throw EFCreateError(path, EISDIR);

    const char* folderName = folderPath.empty() ? "." : folderPath.c_str();
    folder_ = {FileDescriptor(::open(folderName, O_RDONLY | O_DIRECTORY | O_CLOEXEC)), true};
    if (!folder_.descriptor) {
        // A folder that may be entered but not listed still takes new files; it cannot be synced.
        folder_ = {FileDescriptor(::open(folderName, O_PATH | O_DIRECTORY | O_CLOEXEC)), false};
        if (!folder_.descriptor)
            throw EFCreateError(path, errno);
    }
    const int at = folder_.descriptor.get();

    exists_ = ::fstatat(at, name_.c_str(), &existing_, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists_ && S_ISDIR(existing_.st_mode))
        throw EFCreateError(path, EISDIR);
    // Renaming over a device or a pipe would put a plain file in its place.
    // Without O_NONBLOCK a pipe with no reader would hold the program at open for good.
    if (exists_ && !S_ISREG(existing_.st_mode)) {
        device_ = FileDescriptor(::openat(at, name_.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (!device_)
            throw EFCreateError(path, errno);
        direct_ = true;
        return;
    }
    // A rename needs only the folder's permission; the file's own must be asked for.
    if (exists_ && ::faccessat(at, name_.c_str(), W_OK, AT_EACCESS) != 0)
        throw EFCreateError(path, errno);
    temporary_ = std::make_unique<TTemporaryFile>(at, path);
}

TFileReplacement::~TFileReplacement() = default;

void TFileReplacement::Write(const std::uint8_t* data, std::size_t size)
{
    if (temporary_)
        WriteFully(temporary_->File().get(), data, size);
    else
        WriteToDevice(data, size);
}

// A full pipe, or a terminal held by flow control, takes nothing for a while:
// the wait is in slices, so that a window stays live and may give it up.
void TFileReplacement::WriteToDevice(const std::uint8_t* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t put = ::write(device_.get(), data, size);
        if (put > 0) {
            data += put;
            size -= static_cast<std::size_t>(put);
            continue;
        }
        if (put < 0 && errno == EINTR)
            continue;
        if (put == 0 || errno != EAGAIN)
            throw EWriteError();
        pollfd ready{device_.get(), POLLOUT, 0};
        const int events = ::poll(&ready, 1, static_cast<int>(WaitSlice.count()));
        if (events < 0 && errno != EINTR)
            throw EWriteError();
        if (events <= 0 && pump_.GiveUpWaiting())
            throw EWriteError();
    }
}

void TFileReplacement::Commit()
{
    if (!temporary_) {
        // A block device reports a failed write back only here; pipes and terminals cannot sync.
        while (::fsync(device_.get()) != 0) {
            if (errno == EINVAL)
                break;
            if (errno != EINTR)
                throw EWriteError();
        }
        if (!device_.Close())
            throw EWriteError();
        return;
    }
    const int file = temporary_->File().get();
    if (exists_)
        KeepMetadata(folder_.descriptor.get(), name_, existing_, file, path_);
    SyncFully(file);
    temporary_->ReplaceName(name_);
    temporary_.reset();
    if (folder_.syncable)
        SyncRename(folder_.descriptor.get());
}
