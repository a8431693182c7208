#include "StandardDescriptors.h"

#include <cerrno>
#include <fcntl.h>

void ReserveStandardDescriptors() noexcept
{
    // Each open takes the lowest free number, which is fd itself.
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF)
            ::open("/", O_PATH | O_DIRECTORY);
    }
}

bool ClosedAtStart(int fd) noexcept
{
    if (fd < 0 || fd > 2)
        return false;
    const int flags = ::fcntl(fd, F_GETFL);
    return flags < 0 || (flags & O_PATH) != 0;
}
