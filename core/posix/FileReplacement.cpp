#include "FileReplacement.h"

#include "CloseWhilePumping.h"
#include "ExtendedAttributes.h"
#include "Destination.h"
#include "FileDescriptor.h"
#include "StreamErrors.h"
#include "TemporaryFile.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::chrono::milliseconds WaitSlice{10};

// What the new file keeps of the old one, before it takes the name. The owner
// goes first: a change of owner clears the set-id bits that the mode then
// restores. The attributes come from the held file, through /proc; without it
// they are left out.
void KeepMetadata(int old, const struct stat& info, int file, const std::string& path)
{
    // An ordinary user may still give the file a group it belongs to; a refusal costs only the group.
    const uid_t owner = ::geteuid() == 0 ? info.st_uid : static_cast<uid_t>(-1);
    static_cast<void>(::fchown(file, owner, info.st_gid));
    CopyExtendedAttributes("/proc/self/fd/" + std::to_string(old), file);
    if (::fchmod(file, info.st_mode & 07777) != 0)
        throw EFCreateError(path, errno);
}

}

struct TFileReplacement::State {
    struct Folder {
        FileDescriptor descriptor;
        bool syncable;
    };

    State(const std::string& path, TPump& pump);
    void Write(const std::uint8_t* data, std::size_t size);
    void WriteToDevice(const std::uint8_t* data, std::size_t size);
    void Commit();

    std::string path_;
    TPump& pump_;
    Folder folder_;
    std::string name_;
    bool exists_ = false;
    // The file to be replaced, held so that what is checked and kept is that file and not what a name leads to later.
    FileDescriptor old_;
    struct stat existing_ {};
    FileDescriptor device_;
    // None when the destination is written directly.
    std::unique_ptr<TTemporaryFile> temporary_;
};

TFileReplacement::TFileReplacement(const std::string& path, TPump& pump)
    : state_(std::make_unique<State>(path, pump))
    , direct_(!state_->temporary_)
{
}

TFileReplacement::~TFileReplacement() = default;

void TFileReplacement::Write(const std::uint8_t* data, std::size_t size)
{
    state_->Write(data, size);
}

void TFileReplacement::Commit()
{
    state_->Commit();
}

TFileReplacement::State::State(const std::string& path, TPump& pump)
    : path_(path)
    , pump_(pump)
    , folder_{FileDescriptor(-1), false}
    , old_(-1)
    , device_(-1)
{
    TDestination destination = ResolveDestination(path);
    name_ = destination.name;
    // The held folder is only a place; syncing it takes one opened for reading, which a folder that may be
    // entered but not listed refuses: it still takes new files.
    FileDescriptor readable(::openat(destination.folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    folder_ = readable ? Folder{std::move(readable), true} : Folder{std::move(destination.folder), false};
    const int at = folder_.descriptor.get();

    exists_ = static_cast<bool>(destination.existing);
    existing_ = destination.info;
    // Renaming over a device or a pipe would put a plain file in its place.
    // Without O_NONBLOCK a pipe with no reader would hold the program at open for good.
    if (exists_ && !S_ISREG(existing_.st_mode)) {
        const int follow = destination.throughProc ? 0 : O_NOFOLLOW;
        device_ = FileDescriptor(::openat(at, name_.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | follow));
        if (!device_ && errno == ENXIO && S_ISFIFO(existing_.st_mode))
            throw EFCreateError(path, std::string("No program is reading the pipe"));
        if (!device_)
            throw EFCreateError(path, errno);
        // Another user may have swapped the name since it was looked at; nothing is written then.
        struct stat opened {};
        if (::fstat(device_.get(), &opened) != 0 || !SameFile(opened, existing_))
            throw EFCreateError(path, std::string(DestinationChanged));
        return;
    }
    old_ = std::move(destination.existing);
    // A rename needs only the folder's permission; the file's own must be asked for.
    if (exists_ && ::faccessat(old_.get(), "", W_OK, AT_EMPTY_PATH | AT_EACCESS) != 0)
        throw EFCreateError(path, errno);
    temporary_ = std::make_unique<TTemporaryFile>(at, path);
}

void TFileReplacement::State::Write(const std::uint8_t* data, std::size_t size)
{
    if (temporary_)
        WriteFully(temporary_->File().get(), data, size);
    else
        WriteToDevice(data, size);
}

// A full pipe, or a terminal held by flow control, takes nothing for a while:
// the wait is in slices, so that a window stays live and may give it up.
void TFileReplacement::State::WriteToDevice(const std::uint8_t* data, std::size_t size)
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

void TFileReplacement::State::Commit()
{
    if (!temporary_) {
        // A block device reports a failed write back only here.
        SyncFully(device_.get());
        if (!device_.Close())
            throw EWriteError();
        return;
    }
    const int file = temporary_->File().get();
    if (exists_)
        KeepMetadata(old_.get(), existing_, file, path_);
    else
        temporary_->TakeCreationMode();
    SyncFully(file);
    // The rename replaces whatever has the name: it must still be the file whose rights and metadata were
    // taken, or nothing, which there is nothing of to keep.
    struct stat now {};
    const bool present = ::fstatat(folder_.descriptor.get(), name_.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0;
    if (!present && errno != ENOENT)
        throw EFCreateError(path_, errno);
    if ((present && (!exists_ || !SameFile(now, existing_))) || !temporary_->ReplaceName(name_, present))
        throw EFCreateError(path_, std::string(DestinationChanged));
    temporary_.reset();
    if (folder_.syncable)
        SyncFully(folder_.descriptor.get());
    // Held past the rename, so that the old content is freed only when this lets go of it.
    CloseWhilePumping(std::move(old_), pump_);
}
