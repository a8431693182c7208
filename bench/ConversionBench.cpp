#include "BenchSupport.h"

#include "ConvertFile.h"
#include "FileDescriptor.h"
#include "FileReplace.h"
#include "HugePages.h"
#include "MemoryStream.h"
#include "SwapPairs.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct FreeBlock {
    void operator()(std::uint8_t* block) const noexcept { std::free(block); }
};
using Block = std::unique_ptr<std::uint8_t, FreeBlock>;

Block BestBuffer(std::size_t size)
{
    Block block(static_cast<std::uint8_t*>(AllocateBuffer(size)));
    if (!block)
        throw std::bad_alloc();
    PreferHugePages(block.get(), size);
    return block;
}

// What the best whole-file program must do at least: read into one buffer,
// write every byte of a second buffer in one pass, save that with the same
// atomic replacement. Both buffers are allocated and advised as well as any
// program could, so the ratio is the distance to the limit.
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

template <typename Pump>
void SwapOnly(benchmark::State& state, const std::string& sourcePath)
{
    TMemoryStream source;
    for (auto _ : state) {
        state.PauseTiming();
        source.LoadFromFile(sourcePath);
        state.ResumeTiming();
        TMemoryStream destination;
        SwapPairs(source, destination, Pump());
        benchmark::DoNotOptimize(destination.Size());
    }
    state.SetBytesProcessed(state.iterations() * source.Size());
}

}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchFolder folder;
    for (const std::int64_t mib : {64, 256}) {
        const std::string tag = std::to_string(mib) + "MiB";
        const std::string source = folder / ("source-" + tag);
        const std::string destination = folder / ("destination-" + tag);
        WritePatternFile(source, mib * MiB);
        const auto everyCall = [] {};
        benchmark::RegisterBenchmark(("SwapPairs/" + tag).c_str(), SwapOnly<ClockPump>, source)->Unit(benchmark::kMillisecond)->MinTime(2);
        benchmark::RegisterBenchmark(("SwapPairsPlainCallback/" + tag).c_str(), SwapOnly<decltype(everyCall)>, source)
            ->Unit(benchmark::kMillisecond)->MinTime(2);
    }

    benchmark::RunSpecifiedBenchmarks();
    std::printf("\n");
    for (const std::int64_t mib : {64, 256}) {
        const std::string tag = std::to_string(mib) + "MiB";
        const std::string source = folder / ("source-" + tag);
        const std::string destination = folder / ("destination-" + tag);
        const Comparison result = CompareAlternating([&] { ConvertFile(source, destination, ClockPump()); }, [&] { Floor(source, destination); }, 9);
        PrintComparison("Convert/" + tag, "Floor/" + tag, result, 1.05);
    }

    const std::int64_t peak = PeakMemoryOf([&] { ConvertFile(folder / "source-256MiB", folder / "destination-256MiB", ClockPump()); });
    std::printf("Peak memory converting 256 MiB: %lld MiB (limit %lld MiB)\n", static_cast<long long>(peak / MiB),
                static_cast<long long>((2 * 256 * MiB + 16 * MiB) / MiB));
    benchmark::Shutdown();
}
