#include "Destination.h"

#include "StandardDescriptors.h"
#include "StreamErrors.h"

#include <algorithm>
#include <cerrno>
#include <deque>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <vector>

namespace {

// As many as the kernel follows in one lookup.
constexpr int MaxLinkHops = 40;

std::deque<std::string> Components(const std::string& path)
{
    std::deque<std::string> parts;
    std::size_t at = 0;
    while (at < path.size()) {
        const std::size_t slash = path.find('/', at);
        const std::size_t end = slash == std::string::npos ? path.size() : slash;
        if (end > at)
            parts.push_back(path.substr(at, end - at));
        at = end + 1;
    }
    return parts;
}

FileDescriptor OpenAt(int folder, const std::string& name, int flags)
{
    return FileDescriptor(::openat(folder, name.c_str(), flags | O_CLOEXEC));
}

// Read from the link's own descriptor, so that it is the link whose owner was checked.
std::string ReadLink(int link)
{
    std::vector<char> target(256);
    for (;;) {
        const ssize_t length = ::readlinkat(link, "", target.data(), target.size());
        if (length <= 0) {
            // The kernel takes an empty link for a missing name.
            if (length == 0)
                errno = ENOENT;
            return {};
        }
        if (static_cast<std::size_t>(length) < target.size())
            return std::string(target.data(), static_cast<std::size_t>(length));
        target.resize(target.size() * 2);
    }
}

bool MayFollow(int folder, const struct stat& link)
{
    struct stat info {};
    if (::fstat(folder, &info) != 0)
        return false;
    const bool stickyAndOpenToAll = (info.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
    return !stickyAndOpenToAll || link.st_uid == ::geteuid() || link.st_uid == info.st_uid;
}

// Its links lead to descriptors and processes, named by text that is no path.
bool InProc(int folder)
{
    struct statfs info {};
    return ::fstatfs(folder, &info) == 0 && info.f_type == PROC_SUPER_MAGIC;
}

// A descriptor of this process's own list that the program was not started
// with: its number may now be any file the program itself opened.
bool NamesDescriptorNotGiven(int folder, const std::string& name)
{
    // The kernel knows no other spelling of a number there: "03" and "+3" lead nowhere.
    constexpr std::size_t MaxDigits = 9;
    if (name.empty() || name.size() > MaxDigits || (name.size() > 1 && name[0] == '0')
        || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })
        || GivenAtStart(std::stoi(name)))
        return false;
    struct stat info {};
    struct stat own {};
    if (::fstat(folder, &info) != 0)
        return false;
    for (const char* list : {"/proc/self/fd", "/proc/thread-self/fd"}) {
        if (::stat(list, &own) == 0 && SameFile(info, own))
            return true;
    }
    return false;
}

// Steps from destination's folder through rest, hops counting the links
// followed so far: true once the last name is reached, destination then
// telling what it holds; false where rest ends in a folder, which
// destination then holds.
bool Follow(TDestination& destination, int& hops, std::deque<std::string> rest, const std::string& path, bool folderAsked)
{
    // A file reached through /proc, to be found again at the end of its name.
    struct stat reached {};
    bool mustReach = false;

    while (!rest.empty()) {
        const std::string name = std::move(rest.front());
        rest.pop_front();
        const int folder = destination.Folder();
        const bool last = rest.empty() && !folderAsked && name != "." && name != "..";
        // A folder on the way needs no look: opened so, it can be nothing else. Anything else is looked at.
        if (!last) {
            FileDescriptor inner = OpenAt(folder, name, O_PATH | O_NOFOLLOW | O_DIRECTORY);
            if (inner) {
                destination.folder = std::move(inner);
                continue;
            }
            if (errno != ENOTDIR)
                throw EFCreateError(path, errno);
        }
        FileDescriptor step = OpenAt(folder, name, O_PATH | O_NOFOLLOW);
        if (!step) {
            if (last && errno == ENOENT && !mustReach) {
                destination.name = name;
                return true;
            }
            throw EFCreateError(path, errno);
        }
        struct stat info {};
        if (::fstat(step.get(), &info) != 0)
            throw EFCreateError(path, errno);

        if (S_ISLNK(info.st_mode)) {
            if (++hops > MaxLinkHops)
                throw EFCreateError(path, ELOOP);
            if (InProc(folder)) {
                if (NamesDescriptorNotGiven(folder, name))
                    throw EFCreateError(path, EBADF);
                FileDescriptor object = OpenAt(folder, name, O_PATH);
                if (!object || ::fstat(object.get(), &info) != 0)
                    throw EFCreateError(path, errno);
                if (S_ISDIR(info.st_mode)) {
                    destination.folder = std::move(object);
                    continue;
                }
                if (!last)
                    throw EFCreateError(path, ENOTDIR);
                if (!S_ISREG(info.st_mode)) {
                    destination.name = name;
                    destination.existing = std::move(object);
                    destination.info = info;
                    destination.throughProc = true;
                    return true;
                }
                // A file is replaced under its own name, which the link shows while the file has one.
                reached = info;
                mustReach = true;
            } else if (!MayFollow(folder, info)) {
                throw EFCreateError(path, EACCES);
            }
            const std::string target = ReadLink(step.get());
            if (target.empty())
                throw EFCreateError(path, errno);
            std::deque<std::string> parts = Components(target);
            // A link ending in a slash asks for a folder as the trailing slash does.
            if (last && target.back() == '/')
                parts.push_back(".");
            rest.insert(rest.begin(), parts.begin(), parts.end());
            if (target.front() == '/') {
                destination.folder = OpenAt(AT_FDCWD, "/", O_PATH | O_DIRECTORY);
                if (!destination.folder)
                    throw EFCreateError(path, errno);
            }
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            if (last)
                throw EFCreateError(path, EISDIR);
            destination.folder = std::move(step);
            continue;
        }
        if (!last)
            throw EFCreateError(path, ENOTDIR);
        if (mustReach && !SameFile(info, reached))
            throw EFCreateError(path, ENOENT);
        destination.name = name;
        destination.existing = std::move(step);
        destination.info = info;
        return true;
    }
    return false;
}

// Where the path's walk begins: the root, or the current folder.
FileDescriptor StartOf(const std::string& path)
{
    FileDescriptor start = OpenAt(AT_FDCWD, path.front() == '/' ? "/" : ".", O_PATH | O_DIRECTORY);
    if (!start)
        throw EFCreateError(path, errno);
    return start;
}

// Enough for the folders of a group of a batch; well below any limit of open files.
constexpr std::size_t MostHeld = 64;

// Removed, it takes no new names: a path in it is walked afresh, to the folder made in its place, if any.
bool Removed(int folder)
{
    struct stat info {};
    return ::fstat(folder, &info) == 0 && info.st_nlink == 0;
}

}

struct THeldFolders::State {
    struct Folder {
        // The path's text up to its last name.
        std::string text;
        FileDescriptor descriptor;
        // Links followed on the way, counted with those of the last name against the limit.
        int hops;
    };
    // A few, looked through in turn.
    std::vector<Folder> folders;
};

THeldFolders::THeldFolders() : state_(std::make_unique<State>()) {}
THeldFolders::~THeldFolders() = default;
THeldFolders::THeldFolders(THeldFolders&&) noexcept = default;
THeldFolders& THeldFolders::operator=(THeldFolders&&) noexcept = default;

TDestination ResolveDestination(const std::string& path)
{
    if (path.empty())
        throw EFCreateError(path, ENOENT);
    TDestination destination;
    destination.folder = StartOf(path);
    int hops = 0;
    // A trailing slash asks for a folder, whatever the last name holds.
    if (!Follow(destination, hops, Components(path), path, path.back() == '/'))
        throw EFCreateError(path, EISDIR);
    return destination;
}

TDestination ResolveDestination(const std::string& path, THeldFolders& held)
{
    std::deque<std::string> rest = Components(path);
    if (rest.empty())
        return ResolveDestination(path);
    const std::string lastName = std::move(rest.back());
    rest.pop_back();
    const std::size_t lastEnd = path.find_last_not_of('/');
    const std::string folderText = path.substr(0, path.rfind('/', lastEnd) + 1);
    std::vector<THeldFolders::State::Folder>& folders = held.Held().folders;
    auto found = std::find_if(folders.begin(), folders.end(),
                              [&folderText](const THeldFolders::State::Folder& folder) { return folder.text == folderText; });
    if (found != folders.end() && Removed(found->descriptor.get())) {
        folders.erase(found);
        found = folders.end();
    }
    if (found == folders.end()) {
        TDestination walk;
        walk.folder = StartOf(path);
        int hops = 0;
        // Every name but the last leads to a folder, or the walk fails as the whole path's would.
        Follow(walk, hops, std::move(rest), path, true);
        if (folders.size() >= MostHeld)
            folders.clear();
        folders.push_back({folderText, std::move(walk.folder), hops});
        found = folders.end() - 1;
    }
    TDestination destination;
    destination.heldFolder = found->descriptor.get();
    int hops = found->hops;
    if (!Follow(destination, hops, {lastName}, path, path.back() == '/'))
        throw EFCreateError(path, EISDIR);
    return destination;
}

FileDescriptor OwnFolder(TDestination& destination, const std::string& path)
{
    if (destination.folder)
        return std::move(destination.folder);
    FileDescriptor own(::fcntl(destination.heldFolder, F_DUPFD_CLOEXEC, 0));
    if (!own)
        throw EFCreateError(path, errno);
    return own;
}
