#include "BenchSupport.h"

#include "MemoryStream.h"
#include "SwapPairs.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

BenchFolder::BenchFolder()
{
    const std::string base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path().string();
    std::string name = base + "/pairvane-bench-XXXXXX";
    if (::mkdtemp(name.data()) == nullptr)
        throw std::runtime_error("cannot create " + name);
    path_ = name;
}

BenchFolder::~BenchFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void WritePatternFile(const std::string& path, std::int64_t size)
{
    std::vector<char> block(MiB);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>(i * 131 + 7);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (std::int64_t written = 0; written < size; written += MiB)
        out.write(block.data(), static_cast<std::streamsize>(std::min<std::int64_t>(MiB, size - written)));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

void Convert(const std::string& sourcePath, const std::string& destinationPath)
{
    TMemoryStream source;
    source.LoadFromFile(sourcePath);
    TMemoryStream destination;
    SwapPairs(source, destination, ClockPump());
    destination.SaveToFile(destinationPath);
}

void RecordingReporter::ReportRuns(const std::vector<Run>& runs)
{
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        const std::string name = run.benchmark_name();
        seconds_[name.substr(0, name.find("/min_time"))] =
            run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
    }
}

double RecordingReporter::Seconds(const std::string& name) const
{
    const auto found = seconds_.find(name);
    return found == seconds_.end() ? 0 : found->second;
}

void PrintRatio(const RecordingReporter& report, const std::string& name, const std::string& baseline, double target)
{
    const double measured = report.Seconds(name);
    const double base = report.Seconds(baseline);
    if (measured <= 0 || base <= 0)
        return;
    const double ratio = measured / base;
    std::printf("%-40s %.3f s / %-26s %.3f s = %.2fx (target %.2fx) %s\n", name.c_str(), measured, baseline.c_str(), base,
                ratio, target, ratio <= target ? "ok" : "OVER");
}

namespace {

std::int64_t PeakResidentOfChild(const std::function<void()>& action)
{
    const pid_t child = ::fork();
    if (child == 0) {
        action();
        ::_exit(0);
    }
    int status = 0;
    rusage usage {};
    ::wait4(child, &status, 0, &usage);
    return std::int64_t{usage.ru_maxrss} * 1024;
}

}

std::int64_t PeakMemoryOf(const std::function<void()>& action)
{
    // A child starts out sharing what its parent holds; count only what the action adds.
    return PeakResidentOfChild(action) - PeakResidentOfChild([] {});
}
