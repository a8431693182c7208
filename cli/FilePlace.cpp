#include "FilePlace.h"

#include "FullPath.h"
#include "LinkTarget.h"
#include "StreamErrors.h"

#include <sys/stat.h>

namespace {

// The file a save to path would land on, a link not yet pointing anywhere too.
std::string Target(const std::string& path)
{
    try {
        return FollowLinks(path);
    } catch (const EStreamError&) {
        // A link that may not be followed fails its own save or load; only its name is left.
        return path;
    }
}

}

TFilePlace::TFilePlace(const std::string& path)
{
    const std::string target = Target(path);
    const std::string folder = FolderPrefix(target);
    name_ = target.substr(folder.size());
    folder_ = IdentityOf(folder.empty() ? "." : folder);
    if (!folder_)
        missingFolder_ = FullPath(folder);
    file_ = IdentityOf(target);
}

bool TFilePlace::IsSame(const TFilePlace& other) const
{
    if (file_ && other.file_ && *file_ == *other.file_)
        return true;
    return folder_ == other.folder_ && missingFolder_ == other.missingFolder_ && name_ == other.name_;
}

std::optional<TFilePlace::Identity> TFilePlace::IdentityOf(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return Identity{info.st_dev, info.st_ino};
}
