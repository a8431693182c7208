// The conversion inside one process: the swap alone, in cache, and the whole
// conversion against the same streaming copy with no swap, the least any
// program that reads and writes the file must do.
#include "BenchSupport.h"

#include "ConversionBuffer.h"
#include "ConvertFile.h"
#include "SwapBytes.h"

#include <cstdio>

namespace {

void SwapInCache(benchmark::State& state)
{
    const TConversionBuffer buffer;
    for (auto _ : state) {
        SwapBytes(buffer.Data(), buffer.Size());
        benchmark::DoNotOptimize(buffer.Data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(buffer.Size()));
}

// The same open, buffer and save as the conversion, without the swap.
void CopyFloor(const std::string& sourcePath, const std::string& destinationPath)
{
    TSourceFile source(sourcePath);
    TFileReplacement destination(destinationPath);
    const TConversionBuffer buffer;
    std::size_t got = 0;
    do {
        got = source.Read(buffer.Data(), buffer.Size());
        destination.Write(buffer.Data(), got);
    } while (got == buffer.Size());
    destination.Commit();
}

}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("SwapBytes/256KiB", SwapInCache)->MinTime(1);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("\n");

    BenchFolder folder;
    for (const std::int64_t mib : {64, 256}) {
        const std::string tag = std::to_string(mib) + "MiB";
        const std::string source = folder / ("source-" + tag);
        const std::string destination = folder / ("destination-" + tag);
        WriteRandomFile(source, mib * MiB);
        const Comparison result = CompareAlternating([&] { ConvertFile(source, destination); }, [&] { CopyFloor(source, destination); }, 9);
        // The swap is one more pass over a buffer in cache: a tenth of the copy's time at most.
        PrintComparison("Convert/" + tag, "copy without swap/" + tag, result, 1.10);
    }

    const std::int64_t peak = PeakMemoryOf([&] { ConvertFile(folder / "source-256MiB", folder / "destination-256MiB"); });
    std::printf("Peak memory added converting 256 MiB: %.1f MiB (limit 16 MiB)\n", static_cast<double>(peak) / MiB);
    benchmark::Shutdown();
}
