#include "GroupCommit.h"

#include "FileReplacementState.h"
#include "StreamErrors.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

template <typename Step>
void Try(std::exception_ptr& failure, Step step)
{
    if (failure)
        return;
    try {
        step();
    } catch (...) {
        failure = std::current_exception();
    }
}

struct stat StatOf(int file)
{
    struct stat info {};
    if (::fstat(file, &info) != 0)
        info.st_dev = static_cast<dev_t>(-1);
    return info;
}

bool SyncFileSystem(int file)
{
    while (::syncfs(file) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

// One syncfs a file system: it writes out and flushes what is waiting there,
// other programs' files too, in one journal commit, where an fsync a file
// would commit once each. Measured on ext4, XFS and tmpfs against
// sync_file_range on each and one fsync (Git's batch), which relies on the
// file system's journal ordering all files alike: as fast within the spread,
// and syncfs is durable by its definition on every file system. Where it
// fails, each file is synced on its own, so that the failure is told to the
// file it belongs to.
void MakeDurable(const std::vector<int>& contents, std::vector<std::exception_ptr>& failures)
{
    std::vector<dev_t> devices(contents.size());
    for (std::size_t i = 0; i < contents.size(); ++i)
        devices[i] = contents[i] < 0 ? dev_t{} : StatOf(contents[i]).st_dev;
    std::vector<bool> done(contents.size(), false);
    for (std::size_t i = 0; i < contents.size(); ++i) {
        if (contents[i] < 0 || failures[i] || done[i])
            continue;
        const bool synced = SyncFileSystem(contents[i]);
        for (std::size_t j = i; j < contents.size(); ++j) {
            if (contents[j] < 0 || failures[j] || done[j] || devices[j] != devices[i])
                continue;
            done[j] = true;
            if (!synced)
                Try(failures[j], [&] { SyncFully(contents[j]); });
        }
    }
}

}

std::vector<std::exception_ptr> TGroupCommit::Commit(const std::vector<TFileReplacement*>& files)
{
    std::vector<std::exception_ptr> failures(files.size());
    if (files.size() == 1) {
        Try(failures[0], [&] { files[0]->Commit(); });
        return failures;
    }
    std::vector<int> contents(files.size(), -1);
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (files[i]->WritesDirectly())
            Try(failures[i], [&] { files[i]->Commit(); });
        else
            Try(failures[i], [&] { contents[i] = files[i]->state_->Seal(); });
    }
    MakeDurable(contents, failures);
    std::vector<struct stat> folders(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (contents[i] < 0)
            continue;
        Try(failures[i], [&] { files[i]->state_->Place(); });
        folders[i] = StatOf(files[i]->state_->folder_.descriptor.get());
    }
    // Each folder once, after every name given in it.
    std::vector<bool> done(files.size(), false);
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (contents[i] < 0 || failures[i] || done[i])
            continue;
        std::exception_ptr folderFailure;
        if (files[i]->state_->folder_.syncable)
            Try(folderFailure, [&] { SyncFully(files[i]->state_->folder_.descriptor.get()); });
        for (std::size_t j = i; j < files.size(); ++j) {
            if (contents[j] < 0 || failures[j] || done[j] || !SameFile(folders[j], folders[i]))
                continue;
            done[j] = true;
            failures[j] = folderFailure;
        }
    }
    return failures;
}

bool TFileReplacement::WaitsUnnamed() const noexcept
{
    return state_->temporary_ && state_->temporary_->Unnamed();
}
