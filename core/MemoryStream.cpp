#include "MemoryStream.h"

#include "FileDescriptor.h"
#include "FileReplace.h"
#include "HugePages.h"
#include "StreamErrors.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::int64_t MinimumGrowth = 64 * 1024;

// Only what holds its bytes until they are read, and tells how many, is loaded
// whole: a pipe or a character device may never end, or block the program.
std::string NotAFileReason(mode_t mode)
{
    if (S_ISDIR(mode))
        return "Is a directory";
    if (S_ISFIFO(mode))
        return "Is a pipe, not a file";
    if (S_ISSOCK(mode))
        return "Is a socket, not a file";
    return "Is a character device, not a file";
}

// The bytes at least to be read: a regular file's length, or a block device's.
// A file that reports less (as procfs does) is still read to its end.
std::int64_t LengthToLoad(int file, const std::string& path)
{
    struct stat info {};
    if (::fstat(file, &info) != 0)
        throw EFOpenError(path, errno);
    if (S_ISREG(info.st_mode))
        return info.st_size;
    if (!S_ISBLK(info.st_mode))
        throw EFOpenError(path, NotAFileReason(info.st_mode));
    const off_t end = ::lseek(file, 0, SEEK_END);
    if (end < 0 || ::lseek(file, 0, SEEK_SET) != 0)
        throw EFOpenError(path, errno);
    return end;
}

}

void TMemoryStream::LoadFromFile(const std::string& path)
{
    // Without O_NONBLOCK a pipe with no writer would hold the program at open for good.
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file)
        throw EFOpenError(path, errno);
    const std::int64_t length = LengthToLoad(file.get(), path);
    // Checked before any allocation, and on the full 64-bit length: never modulo 2^32.
    if (length > MaxSize)
        ThrowOutOfMemory();

    size_ = 0;
    position_ = 0;
    Reserve(length);
    ReadFully(file.get(), memory_.get(), static_cast<std::size_t>(length));
    size_ = static_cast<std::int32_t>(length);
    ReadRest(file.get());
}

void TMemoryStream::ReadRest(int file)
{
    for (;;) {
        if (size_ == capacity_) {
            // A byte past the capacity is asked for alone, so a file that ends here grows nothing.
            std::uint8_t next = 0;
            if (ReadSome(file, &next, 1) == 0)
                return;
            position_ = size_;
            Write(&next, 1);
        }
        const std::size_t got = ReadSome(file, memory_.get() + size_, static_cast<std::size_t>(capacity_ - size_));
        if (got == 0)
            break;
        size_ += static_cast<std::int32_t>(got);
    }
    position_ = 0;
}

void TMemoryStream::SaveToFile(const std::string& path) const
{
    ReplaceFile(path, memory_.get(), static_cast<std::size_t>(size_));
}

void TMemoryStream::Reserve(std::int64_t capacity)
{
    if (capacity > capacity_)
        Reallocate(capacity);
}

void TMemoryStream::Grow(std::int64_t needed)
{
    // Half again each time keeps appending one byte at a time linear overall.
    if (needed > MaxSize)
        ThrowOutOfMemory();
    const std::int64_t amortised = std::max(std::int64_t{capacity_} + capacity_ / 2, MinimumGrowth);
    Reallocate(std::clamp(amortised, needed, MaxSize));
}

void TMemoryStream::Reallocate(std::int64_t capacity)
{
    if (capacity > MaxSize)
        ThrowOutOfMemory();
    const auto bytes = static_cast<std::size_t>(capacity);
    void* block = memory_ ? std::realloc(memory_.get(), bytes) : AllocateBuffer(bytes);
    auto* grown = static_cast<std::uint8_t*>(block);
    if (grown == nullptr)
        ThrowOutOfMemory();
    // realloc has already freed the old block, or kept it as this one.
    static_cast<void>(memory_.release());
    memory_.reset(grown);
    PreferHugePages(grown, bytes);
    capacity_ = static_cast<std::int32_t>(capacity);
}
