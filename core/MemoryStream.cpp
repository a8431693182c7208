#include "MemoryStream.h"

#include "FileDescriptor.h"
#include "FileReplace.h"
#include "HugePages.h"
#include "StreamErrors.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

constexpr std::int64_t MinimumGrowth = 64 * 1024;

}

void TMemoryStream::LoadFromFile(const std::string& path)
{
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file)
        throw EFOpenError(path, errno);

    struct stat info {};
    if (::fstat(file.get(), &info) != 0)
        throw EFOpenError(path, errno);
    // Linux opens a folder for reading; it is still no file to load.
    if (S_ISDIR(info.st_mode))
        throw EFOpenError(path, EISDIR);
    // Checked before any allocation, and on the full 64-bit length: never modulo 2^32.
    if (info.st_size > MaxSize)
        ThrowOutOfMemory();

    const auto length = static_cast<std::int32_t>(info.st_size);
    if (length > capacity_)
        Reallocate(length);
    size_ = length;
    position_ = 0;
    ReadFully(file.get(), memory_.get(), static_cast<std::size_t>(length));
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
    auto* grown = static_cast<std::uint8_t*>(std::realloc(memory_.get(), static_cast<std::size_t>(capacity)));
    if (grown == nullptr)
        ThrowOutOfMemory();
    // realloc has already freed the old block, or kept it as this one.
    static_cast<void>(memory_.release());
    memory_.reset(grown);
    PreferHugePages(grown, static_cast<std::size_t>(capacity));
    capacity_ = static_cast<std::int32_t>(capacity);
}
