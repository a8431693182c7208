/*
 * Helpers shared by the benchmarks: writing incompressible inputs, timing two pieces of work in
 * alternating pairs, printing one result line against an optional target, and measuring a child's
 * peak resident memory. CompareAlternating runs beforeEach untimed before each timed run, discards
 * one warm-up round, then reduces the per-pair times to the medians and ratio spread that
 * PrintComparison prints. PeakMemoryOf forks once for the action and once for an empty action, and
 * returns the difference.
 */
#include "BenchSupport.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// /dev/shm when it is a directory, otherwise an empty path, which TempFolder receives as it is.
BenchFolder::BenchFolder() : TempFolder(std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "") {}

void WriteRandomFile(const std::string& path, std::int64_t size)
{
    // One fixed-seed generator serves every call: the inputs are the same from one program run to
    // the next, while successive files within a run differ.
    static std::mt19937_64 random(2026);
    std::vector<std::uint64_t> block(MiB / sizeof(std::uint64_t));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // Whole MiB blocks, the last one cut to what remains: 3 MiB plus 10 bytes takes four passes,
    // the last writing 10 bytes.
    for (std::int64_t written = 0; written < size; written += MiB) {
        for (std::uint64_t& word : block)
            word = random();
        out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(std::min<std::int64_t>(MiB, size - written)));
    }
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

namespace {

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // Needs at least one value. With four sorted values, middle is 2 and the median is the mean of
    // values[1] and values[2].
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double SecondsOf(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}

Comparison CompareAlternating(const std::function<void()>& measured, const std::function<void()>& baseline, int pairs,
                              const std::function<void()>& beforeEach)
{
    const auto timed = [&beforeEach](const std::function<void()>& work) {
        beforeEach();
        return SecondsOf(work);
    };
    // One unmeasured round, so that neither side pays for the first page cache and allocator state.
    timed(measured);
    timed(baseline);
    std::vector<double> measuredSeconds;
    std::vector<double> baselineSeconds;
    std::vector<double> ratios;
    for (int pair = 0; pair < pairs; ++pair) {
        // Which goes first alternates too, so that neither always follows the other.
        const bool measuredFirst = pair % 2 == 0;
        const double first = timed(measuredFirst ? measured : baseline);
        const double second = timed(measuredFirst ? baseline : measured);
        measuredSeconds.push_back(measuredFirst ? first : second);
        baselineSeconds.push_back(measuredFirst ? second : first);
        // Each ratio compares the two runs of one pair, taken back to back, so slow drift between
        // pairs cancels in it.
        ratios.push_back(measuredSeconds.back() / baselineSeconds.back());
    }
    Comparison result;
    result.medianSeconds = Median(measuredSeconds);
    result.baselineMedianSeconds = Median(baselineSeconds);
    result.medianRatio = Median(ratios);
    result.lowestRatio = *std::min_element(ratios.begin(), ratios.end());
    result.highestRatio = *std::max_element(ratios.begin(), ratios.end());
    return result;
}

void PrintComparison(const std::string& name, const std::string& baseline, const Comparison& result, std::optional<double> target)
{
    std::printf("%-34s %.3f s / %-30s %.3f s = %.2fx (pairs %.2f-%.2f", name.c_str(), result.medianSeconds, baseline.c_str(),
                result.baselineMedianSeconds, result.medianRatio, result.lowestRatio, result.highestRatio);
    if (target)
        std::printf(", target %.2fx) %s\n", *target, result.medianRatio <= *target ? "ok" : "OVER");
    else
        std::printf(", for information)\n");
}

namespace {

std::int64_t PeakResidentOfChild(const std::function<void()>& action)
{
    const pid_t child = ::fork();
    if (child == 0) {
        // The child leaves by _exit, so it runs no exit handlers and does not flush the stdio
        // buffers it inherited a second time.
        action();
        ::_exit(0);
    }
    int status = 0;
    rusage usage {};
    ::wait4(child, &status, 0, &usage);
    // Linux reports ru_maxrss in KiB; wait4 fills usage for that child.
    return std::int64_t{usage.ru_maxrss} * 1024;
}

}

std::int64_t PeakMemoryOf(const std::function<void()>& action)
{
    // A child starts out sharing what its parent holds; count only what the action adds.
    return PeakResidentOfChild(action) - PeakResidentOfChild([] {});
}
