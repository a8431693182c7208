#include "BenchSupport.h"

#include "FileDescriptor.h"
#include "HugePages.h"
#include "MemoryStream.h"
#include "SwapPairs.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What any whole-file design must do at least: read into one fresh buffer,
// copy into a second fresh buffer, write that out; with the same page advice
// as the buffers, so that the ratio measures the design and not the pages.
void Floor(const std::string& sourcePath, const std::string& destinationPath)
{
    const FileDescriptor in(::open(sourcePath.c_str(), O_RDONLY));
    struct stat info {};
    ::fstat(in.get(), &info);
    const auto size = static_cast<std::size_t>(info.st_size);
    const std::unique_ptr<std::uint8_t[]> first(new std::uint8_t[size]);
    PreferHugePages(first.get(), size);
    ReadFully(in.get(), first.get(), size);
    const std::unique_ptr<std::uint8_t[]> second(new std::uint8_t[size]);
    PreferHugePages(second.get(), size);
    std::memcpy(second.get(), first.get(), size);
    benchmark::DoNotOptimize(second.get());
    const FileDescriptor out(::open(destinationPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644));
    WriteFully(out.get(), second.get(), size);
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

void WholeFile(benchmark::State& state, void (*run)(const std::string&, const std::string&), const std::string& sourcePath,
               const std::string& destinationPath, std::int64_t size)
{
    for (auto _ : state)
        run(sourcePath, destinationPath);
    state.SetBytesProcessed(state.iterations() * size);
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
        benchmark::RegisterBenchmark(("Convert/" + tag).c_str(), WholeFile, Convert, source, destination, mib * MiB)
            ->Unit(benchmark::kMillisecond)->MinTime(2);
        benchmark::RegisterBenchmark(("Floor/" + tag).c_str(), WholeFile, Floor, source, destination, mib * MiB)
            ->Unit(benchmark::kMillisecond)->MinTime(2);
    }

    RecordingReporter report;
    benchmark::RunSpecifiedBenchmarks(&report);
    std::printf("\n");
    PrintRatio(report, "Convert/64MiB", "Floor/64MiB", 1.3);
    PrintRatio(report, "Convert/256MiB", "Floor/256MiB", 1.3);

    const std::int64_t peak = PeakMemoryOf([&] { Convert(folder / "source-256MiB", folder / "destination-256MiB"); });
    std::printf("Peak memory converting 256 MiB: %lld MiB (limit %lld MiB)\n", static_cast<long long>(peak / MiB),
                static_cast<long long>((2 * 256 * MiB + 16 * MiB) / MiB));
    benchmark::Shutdown();
}
