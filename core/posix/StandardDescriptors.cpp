#include "StandardDescriptors.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <vector>

namespace {

struct TStartingDescriptors {
    bool noted = false;
    // Sorted.
    std::vector<int> open;
};

TStartingDescriptors& Starting() noexcept
{
    static TStartingDescriptors descriptors;
    return descriptors;
}

// From the system's list of this process's descriptors: what a name under
// /proc/self/fd can reach at all. Without /proc, no such name leads anywhere.
void NoteOpenDescriptors() noexcept
{
    DIR* list = ::opendir("/proc/self/fd");
    if (list == nullptr)
        return;
    TStartingDescriptors& starting = Starting();
    try {
        while (const dirent* entry = ::readdir(list)) {
            const int fd = std::atoi(entry->d_name);
            if (entry->d_name[0] != '.' && fd != ::dirfd(list))
                starting.open.push_back(fd);
        }
        std::sort(starting.open.begin(), starting.open.end());
        starting.noted = true;
    } catch (...) {
        // Without memory for the list, every open descriptor counts as given, as before any was noted.
        starting.open.clear();
    }
    ::closedir(list);
}

}

void ReserveStandardDescriptors() noexcept
{
    NoteOpenDescriptors();
    // Each open takes the lowest free number, which is fd itself.
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF)
            ::open("/", O_PATH | O_DIRECTORY);
    }
}

bool GivenAtStart(int fd) noexcept
{
    const int flags = ::fcntl(fd, F_GETFL);
    // A stand-in, here or in the program that started this one, stands for a closed descriptor.
    if (flags < 0 || (fd <= 2 && (flags & O_PATH) != 0))
        return false;
    const TStartingDescriptors& starting = Starting();
    return !starting.noted || std::binary_search(starting.open.begin(), starting.open.end(), fd);
}
