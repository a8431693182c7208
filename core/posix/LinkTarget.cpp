/*
 * Follows symbolic links at a path's last place one hop at a time through lstat and readlink, up
 * to the kernel's own hop limit. Each hop is checked against the rule for sticky world-writable
 * folders, and a relative target is taken against the link's own folder.
 */
#include "LinkTarget.h"

#include "StreamErrors.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// As many as the kernel follows in one lookup.
constexpr int MaxLinkHops = 40;

std::string ReadLink(const std::string& path)
{
    // Starts at 256 bytes and doubles until readlink returns fewer bytes than the buffer holds,
    // since a full buffer may mean a cut-off target.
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

bool MayFollow(const std::string& linkPath, const struct stat& link)
{
    const std::string folderPath = FolderPrefix(linkPath);
    struct stat folder {};
    // A bare name lies in the current folder; where the folder cannot be read, the link is
    // allowed.
    if (::stat(folderPath.empty() ? "." : folderPath.c_str(), &folder) != 0)
        return true;
    const bool stickyAndOpenToAll = (folder.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
    return !stickyAndOpenToAll || link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
}

}

std::string FolderPrefix(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string FollowLinks(const std::string& path)
{
    std::string current = path;
    for (int hop = 0;; ++hop) {
        struct stat link {};
        if (::lstat(current.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
            return current;
        if (hop == MaxLinkHops)
            throw EFCreateError(path, ELOOP);
        if (!MayFollow(current, link))
            throw EFCreateError(path, EACCES);
        const std::string target = ReadLink(current);
        if (target.empty())
            throw EFCreateError(path, errno);
        // Link a/b aiming at c gives a/c; an absolute target replaces the whole path.
        current = target.front() == '/' ? target : FolderPrefix(current) + target;
    }
}
