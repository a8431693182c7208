#include "TestFiles.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <fcntl.h>
#include <grp.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

TempFolder::TempFolder()
{
    std::string name = (std::filesystem::temp_directory_path() / "pairvane-test-XXXXXX").string();
    if (::mkdtemp(name.data()) == nullptr)
        throw std::runtime_error("cannot create a temporary folder");
    path_ = name;
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void WriteSparse(const std::string& path, std::int64_t length)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const bool written = fd >= 0 && ::pwrite(fd, "\x0A\x0B", 2, 0) == 2 && ::pwrite(fd, "\x01\x02\x03", 3, length - 3) == 3;
    if (fd >= 0)
        ::close(fd);
    if (!written)
        throw std::runtime_error("cannot write " + path);
}

int InChild(const std::function<int()>& action)
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(action());
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

bool BecomeNobody()
{
    if (::geteuid() != 0)
        return true;
    const gid_t groups[] = {NobodyId};
    return ::setgroups(1, groups) == 0 && ::setgid(NobodyId) == 0 && ::setuid(NobodyId) == 0;
}

bool IsRoot()
{
    return ::geteuid() == 0;
}

bool HideProc()
{
    return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/proc", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
           && ::mount("none", "/proc", "tmpfs", 0, nullptr) == 0;
}
