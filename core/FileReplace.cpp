#include "FileReplace.h"

#include "ExtendedAttributes.h"
#include "FileDescriptor.h"
#include "LinkTarget.h"
#include "StreamErrors.h"
#include "TemporaryFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folder a file is saved in, held open so that every step names the file
// relative to it.
struct Folder {
    FileDescriptor descriptor;
    bool syncable;
};

Folder OpenFolder(const std::string& folderPath, const std::string& path)
{
    const char* name = folderPath.empty() ? "." : folderPath.c_str();
    FileDescriptor readable(::open(name, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (readable)
        return {std::move(readable), true};
    // A folder that may be entered but not listed still takes new files; it cannot be synced.
    FileDescriptor enterable(::open(name, O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!enterable)
        throw EFCreateError(path, errno);
    return {std::move(enterable), false};
}

void WriteDirectly(int folder, const std::string& name, const std::string& path, const std::uint8_t* data, std::size_t size)
{
    // Without O_NONBLOCK a pipe with no reader would hold the program at open for good.
    FileDescriptor file(::openat(folder, name.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file)
        throw EFCreateError(path, errno);
    const int flags = ::fcntl(file.get(), F_GETFL);
    if (flags == -1 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) == -1)
        throw EFCreateError(path, errno);
    WriteFully(file.get(), data, size);
    if (!file.Close())
        throw EWriteError();
}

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

void ReplaceFile(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    const std::string target = FollowLinks(path);
    const std::string folderPath = FolderPrefix(target);
    const std::string name = target.substr(folderPath.size());
    if (name.empty())
        throw EFCreateError(path, EISDIR);
    const Folder folder = OpenFolder(folderPath, path);
    const int at = folder.descriptor.get();

    struct stat existing {};
    const bool exists = ::fstatat(at, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && S_ISDIR(existing.st_mode))
        throw EFCreateError(path, EISDIR);
    // Renaming over a device or a pipe would put a plain file in its place.
    if (exists && !S_ISREG(existing.st_mode)) {
        WriteDirectly(at, name, path, data, size);
        return;
    }
    // A rename needs only the folder's permission; the file's own must be asked for.
    if (exists && ::faccessat(at, name.c_str(), W_OK, AT_EACCESS) != 0)
        throw EFCreateError(path, errno);

    TTemporaryFile temporary(at, path);
    const int file = temporary.File().get();
    WriteFully(file, data, size);
    if (exists)
        KeepMetadata(at, name, existing, file, path);
    SyncFully(file);
    temporary.ReplaceName(name);
    if (folder.syncable)
        SyncRename(folder.descriptor.get());
}
