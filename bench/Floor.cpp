/*
 * Reads the source whole into one buffer, copies it into a second and saves that through
 * ReplaceFile. Both buffers come from AllocateBuffer and are advised with PreferHugePages; Block
 * frees each with std::free when the function leaves, including on an exception.
 */
#include "Floor.h"

#include "FileDescriptor.h"
#include "FileReplace.h"
#include "HugePages.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
#include <sys/stat.h>

namespace {

struct FreeBlock {
    void operator()(std::uint8_t* block) const noexcept { std::free(block); }
};
using Block = std::unique_ptr<std::uint8_t, FreeBlock>;

Block BestBuffer(std::size_t size)
{
    Block block(static_cast<std::uint8_t*>(AllocateBuffer(size)));
    // A failed allocation becomes bad_alloc rather than a null buffer reaching ReadFully.
    if (!block)
        throw std::bad_alloc();
    PreferHugePages(block.get(), size);
    return block;
}

}

void Floor(const std::string& sourcePath, const std::string& destinationPath)
{
    const FileDescriptor in(::open(sourcePath.c_str(), O_RDONLY));
    struct stat info {};
    ::fstat(in.get(), &info);
    const auto size = static_cast<std::size_t>(info.st_size);
    const Block first = BestBuffer(size);
    ReadFully(in.get(), first.get(), size);
    const Block second = BestBuffer(size);
    std::memcpy(second.get(), first.get(), size);
    benchmark::DoNotOptimize(second.get());
    ReplaceFile(destinationPath, second.get(), size);
}
