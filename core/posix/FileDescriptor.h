#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/stat.h>

// Owns one POSIX file descriptor and closes it on every path.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
    ~FileDescriptor();
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;

    int get() const noexcept { return fd_; }
    explicit operator bool() const noexcept { return fd_ >= 0; }

    // Closes now, for the writers that must know whether the last bytes made it; false with errno set.
    bool Close() noexcept;

private:
    int fd_;
};

// Throws EWriteError, with the system's reason, when fewer than size bytes are taken.
void WriteFully(int fd, const std::uint8_t* data, std::size_t size);

// Up to size bytes, fewer only at the end of the file; throws EReadError.
std::size_t ReadSome(int fd, std::uint8_t* data, std::size_t size);

// fsync, through interruptions; throws EWriteError. What cannot be synced
// (a pipe, a terminal, a folder on some file systems: EINVAL) has nothing
// waiting to reach a disk.
void SyncFully(int fd);

// The same file: the same device and number there.
bool SameFile(const struct stat& a, const struct stat& b) noexcept;

// The same size and modification time: unwritten between the two looks, as
// every write and cut sets the time, unless within one tick of the file
// system's clock or set back on purpose.
bool SameContentMarks(const struct stat& a, const struct stat& b) noexcept;
