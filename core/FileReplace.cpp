#include "FileReplace.h"

#include "FileDescriptor.h"
#include "StreamErrors.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int MaxLinkHops = 40;

std::string FolderPrefix(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string ReadLink(const std::string& path)
{
    std::vector<char> target(256);
    for (;;) {
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length < 0)
            return {};
        if (static_cast<std::size_t>(length) < target.size())
            return std::string(target.data(), static_cast<std::size_t>(length));
        target.resize(target.size() * 2);
    }
}

// The file a chain of symbolic links ends at; it need not exist.
std::string FinalTarget(std::string path)
{
    for (int hop = 0; hop < MaxLinkHops; ++hop) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return path;
        const std::string target = ReadLink(path);
        if (target.empty())
            return path;
        path = target.front() == '/' ? target : FolderPrefix(path) + target;
    }
    return path;
}

mode_t CreationMode()
{
    const mode_t umask = ::umask(0);
    ::umask(umask);
    return 0666 & ~umask;
}

// A hidden file beside the one it is to replace, removed unless it was renamed into place.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& target)
        : name_(FolderPrefix(target) + "." + target.substr(FolderPrefix(target).size()) + ".XXXXXX")
        , file_(::mkostemp(name_.data(), O_CLOEXEC))
    {
    }
    ~TemporaryFile()
    {
        if (!renamed_)
            ::unlink(name_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    bool Created() const { return static_cast<bool>(file_); }
    FileDescriptor& File() { return file_; }
    bool RenameTo(const std::string& target)
    {
        renamed_ = ::rename(name_.c_str(), target.c_str()) == 0;
        return renamed_;
    }

private:
    std::string name_;
    FileDescriptor file_;
    bool renamed_ = false;
};

void SyncFolderOf(const std::string& target)
{
    const std::string folder = FolderPrefix(target);
    const FileDescriptor directory(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // File systems that cannot sync a folder say EINVAL; the rename itself has happened.
    if (directory && ::fsync(directory.get()) != 0 && errno != EINVAL)
        throw EWriteError();
}

void WriteDirectly(const std::string& path, const std::string& target, const std::uint8_t* data, std::size_t size)
{
    FileDescriptor file(::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!file)
        throw EFCreateError(path, errno);
    WriteFully(file.get(), data, size);
    struct stat info {};
    const bool regular = ::fstat(file.get(), &info) == 0 && S_ISREG(info.st_mode);
    if (regular && ::fsync(file.get()) != 0)
        throw EWriteError();
    if (!file.Close())
        throw EWriteError();
}

}

void ReplaceFile(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    const std::string target = FinalTarget(path);
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode))
        throw EFCreateError(path, EISDIR);
    // Renaming over a device or a pipe would put a plain file in its place.
    if (exists && !S_ISREG(existing.st_mode)) {
        WriteDirectly(path, target, data, size);
        return;
    }

    TemporaryFile temporary(target);
    if (!temporary.Created()) {
        const int error = errno;
        // A folder closed to new files may still hold a destination open to writing.
        if (error == EACCES && exists && ::access(target.c_str(), W_OK) == 0) {
            WriteDirectly(path, target, data, size);
            return;
        }
        throw EFCreateError(path, error);
    }

    FileDescriptor& file = temporary.File();
    WriteFully(file.get(), data, size);
    if (::fsync(file.get()) != 0)
        throw EWriteError();
    // Owner before mode: a change of owner clears the set-id bits.
    if (exists && ::geteuid() == 0 && ::fchown(file.get(), existing.st_uid, existing.st_gid) != 0)
        throw EFCreateError(path, errno);
    if (::fchmod(file.get(), exists ? existing.st_mode & 07777 : CreationMode()) != 0)
        throw EFCreateError(path, errno);
    if (!file.Close())
        throw EWriteError();
    if (!temporary.RenameTo(target))
        throw EFCreateError(path, errno);
    SyncFolderOf(target);
}
