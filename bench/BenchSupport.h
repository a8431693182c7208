#pragma once

#include "TestFiles.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// A folder for generated inputs, in memory where the machine has /dev/shm.
class BenchFolder : public TempFolder {
public:
    BenchFolder();
};

// Random bytes, as a ROM's content looks to the file system: nothing in them repeats or compresses.
void WriteRandomFile(const std::string& path, std::int64_t size);

// Two ways of doing the same work, timed one after the other in pairs, so that
// the machine's drift touches both alike; medians, and the spread of the
// pairs' ratios. beforeEach runs, untimed, before every timed run of either.
struct Comparison {
    double medianSeconds = 0;
    double baselineMedianSeconds = 0;
    double medianRatio = 0;
    double lowestRatio = 0;
    double highestRatio = 0;
};
Comparison CompareAlternating(const std::function<void()>& measured, const std::function<void()>& baseline, int pairs,
                              const std::function<void()>& beforeEach = [] {});
// Without a target the line is there for information.
void PrintComparison(const std::string& name, const std::string& baseline, const Comparison& result, std::optional<double> target);

// The peak resident memory, in bytes, of a child process that runs the action.
std::int64_t PeakMemoryOf(const std::function<void()>& action);

constexpr std::int64_t MiB = 1 << 20;
