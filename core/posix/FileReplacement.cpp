#include "FileReplacementState.h"

#include "CloseWhilePumping.h"
#include "ExtendedAttributes.h"
#include "StreamErrors.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

constexpr std::chrono::milliseconds WaitSlice{10};

// What the new file keeps of the old one, before it takes the name. The owner
// goes first: a change of owner clears the set-id bits that the mode then
// restores. The attributes come from the held file, through /proc; without it
// they are left out.
void KeepMetadata(int old, const struct stat& info, TTemporaryFile& temporary)
{
    const int file = temporary.File().get();
    // An ordinary user may still give the file a group it belongs to; a refusal costs only the group, and a
    // file system that keeps no owners (FAT) keeps the one its mount gives.
    const uid_t owner = ::geteuid() == 0 ? info.st_uid : static_cast<uid_t>(-1);
    [[maybe_unused]] const int refused = ::fchown(file, owner, info.st_gid);
    CopyExtendedAttributes("/proc/self/fd/" + std::to_string(old), file);
    temporary.TakeMode(info.st_mode & 07777);
}

}

TFileReplacement::TFileReplacement(const std::string& path, TPump& pump)
    : state_(std::make_unique<State>(path, pump))
{
    direct_ = state_->Open(ResolveDestination(path));
}

TFileReplacement::TFileReplacement(const std::string& path, THeldFolders& held)
    : state_(std::make_unique<State>(path, NoPump()))
{
    direct_ = state_->Open(ResolveDestination(path, held));
}

bool TFileReplacement::State::Open(TDestination destination)
{
    name_ = destination.name;
    // The held folder is only a place; syncing it takes one opened for reading, which a folder that may be
    // entered but not listed refuses: it still takes new files.
    FileDescriptor readable(::openat(destination.Folder(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    folder_ = readable ? Folder{std::move(readable), true} : Folder{OwnFolder(destination, path_), false};
    const int at = folder_.descriptor.get();

    exists_ = static_cast<bool>(destination.existing);
    existing_ = destination.info;
    // Renaming over a device or a pipe would put a plain file in its place.
    // Without O_NONBLOCK a pipe with no reader would hold the program at open for good.
    if (exists_ && !S_ISREG(existing_.st_mode)) {
        const int follow = destination.throughProc ? 0 : O_NOFOLLOW;
        device_ = FileDescriptor(::openat(at, name_.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | follow));
        if (!device_ && errno == ENXIO && S_ISFIFO(existing_.st_mode))
            throw EFCreateError(path_, std::string("No program is reading the pipe"));
        if (!device_)
            throw EFCreateError(path_, errno);
        // Another user may have swapped the name since it was looked at; nothing is written then.
        struct stat opened {};
        if (::fstat(device_.get(), &opened) != 0 || !SameFile(opened, existing_))
            throw EFCreateError(path_, std::string(DestinationChanged));
        return true;
    }
    old_ = std::move(destination.existing);
    // A rename needs only the folder's permission; the file's own must be asked for.
    if (exists_ && ::faccessat(old_.get(), "", W_OK, AT_EMPTY_PATH | AT_EACCESS) != 0)
        throw EFCreateError(path_, errno);
    temporary_ = std::make_unique<TTemporaryFile>(at, path_);
    return false;
}

TFileReplacement::~TFileReplacement() = default;

void TFileReplacement::Write(const std::uint8_t* data, std::size_t size)
{
    State& s = *state_;
    if (s.temporary_)
        s.RemovingOnFailure([&] { WriteFully(s.temporary_->File().get(), data, size); });
    else
        s.WriteToDevice(data, size);
}

template <typename Step>
void TFileReplacement::State::RemovingOnFailure(Step step)
{
    try {
        step();
    } catch (const EFCreateError& failure) {
        const std::string left = temporary_->Remove();
        if (left.empty())
            throw;
        throw EFCreateError(failure, left);
    } catch (const EWriteError& failure) {
        const std::string left = temporary_->Remove();
        if (left.empty())
            throw;
        throw EWriteError(failure, left);
    }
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
        if (put == 0)
            throw EWriteError();
        if (errno != EAGAIN)
            throw EWriteError(errno);
        pollfd ready{device_.get(), POLLOUT, 0};
        const int events = ::poll(&ready, 1, static_cast<int>(WaitSlice.count()));
        if (events < 0 && errno != EINTR)
            throw EWriteError(errno);
        if (events <= 0 && pump_.GiveUpWaiting())
            throw EWriteError();
    }
}

void TFileReplacement::Commit()
{
    State& s = *state_;
    if (!s.temporary_) {
        // A block device reports a failed write back only here.
        SyncFully(s.device_.get());
        if (!s.device_.Close())
            throw EWriteError(errno);
        return;
    }
    s.RemovingOnFailure([&s] {
        SyncFully(s.Seal());
        s.Place();
    });
    if (s.folder_.syncable)
        SyncFully(s.folder_.descriptor.get());
    // Held past the rename, so that the old content is freed only when this lets go of it.
    CloseWhilePumping(std::move(s.old_), s.pump_);
}

int TFileReplacement::State::Seal()
{
    if (exists_)
        KeepMetadata(old_.get(), existing_, *temporary_);
    else
        temporary_->TakeCreationMode();
    return temporary_->File().get();
}

void TFileReplacement::State::Place()
{
    // The rename replaces whatever has the name: it must still be the file whose rights and metadata were
    // taken, as it was, or nothing, which there is nothing of to keep.
    struct stat now {};
    const bool present = ::fstatat(folder_.descriptor.get(), name_.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0;
    if (!present && errno != ENOENT)
        throw EFCreateError(path_, errno);
    if ((present && (!exists_ || !SameFile(now, existing_))) || !StillInPlace()
        || !temporary_->ReplaceName(name_, present))
        throw EFCreateError(path_, std::string(DestinationChanged));
    temporary_.reset();
}

// Written into, the old file is another program's work, to be kept; and a
// folder moved away, another put in its place, would take the file elsewhere
// than the path the user gave.
bool TFileReplacement::State::StillInPlace() const
{
    struct stat held {};
    if (exists_ && (::fstat(old_.get(), &held) != 0 || !SameContentMarks(held, existing_)))
        return false;
    struct stat folder {};
    struct stat leads {};
    try {
        const TDestination now = ResolveDestination(path_);
        return ::fstat(folder_.descriptor.get(), &folder) == 0 && ::fstat(now.Folder(), &leads) == 0
               && SameFile(folder, leads);
    } catch (const EFCreateError&) {
        // Whatever is on the way now does not lead there.
        return false;
    }
}
