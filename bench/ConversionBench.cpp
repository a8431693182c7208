#include "BenchSupport.h"
#include "Floor.h"

#include "ConvertFile.h"
#include "MemoryStream.h"
#include "SwapPairs.h"

#include <cstdio>

namespace {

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
