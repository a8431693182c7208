// The whole program against dd conv=swab and against cp (which copies and
// swaps nothing: the floor), as a user would run each: one process per file,
// started afresh, timed from start to exit, with its peak memory. Like for
// like: into a new name, each writes a file that was not there before; over an
// existing file, the program's replace, which holds the old file until the new
// one is whole, races the same replace by hand, dd into a new name and mv over
// the old one. dd truncating the old file in place, which loses it when stopped
// halfway, is shown for information only. A batch of 1,000 files in one
// command races one cp of them all (on disk, cp and one sync) and a dd for each;
// a sparse source races cp, which keeps its holes. What is generated at once
// stays within 4 GiB.
#include "BenchSupport.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

void RunProcess(const std::vector<std::string>& arguments, const std::string& log)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t child = 0;
    const int error = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (error != 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(arguments.front() + " failed; see " + log);
}

// Commands run one after another and timed together, as a user's would be.
struct Contender {
    std::string name;
    std::vector<std::vector<std::string>> commands;
    // Removed before each run, untimed, so that the run writes them as new files.
    std::vector<std::string> fresh;
};

void Prepare(const Contender& contender)
{
    for (const std::string& path : contender.fresh)
        std::filesystem::remove(path);
}

void Run(const Contender& contender, const std::string& log)
{
    for (const std::vector<std::string>& command : contender.commands)
        RunProcess(command, log);
}

// The highest of its commands', in MiB. Through GNU time, since a child's own
// count would start from this process's size: a spawned child inherits the
// high-water mark of the memory it was copied from.
double PeakMemoryMiB(const Contender& contender, const std::string& folder)
{
    Prepare(contender);
    const std::string report = folder + "/peak";
    double highest = 0;
    for (const std::vector<std::string>& command : contender.commands) {
        std::vector<std::string> timed{"/usr/bin/time", "-f", "%M", "-o", report};
        timed.insert(timed.end(), command.begin(), command.end());
        RunProcess(timed, folder + "/log");
        std::ifstream in(report);
        double kib = 0;
        in >> kib;
        highest = std::max(highest, kib / 1024);
    }
    return highest;
}

constexpr double PeakMemoryTargetMiB = 4;

// Pairs of one race spread from 1.0 to 2.1 on a shared machine (the page
// allocator's state, the neighbours' load): fifteen, for a median that holds
// from one run to the next.
void Race(const Contender& measured, const Contender& baseline, const std::string& folder, std::optional<double> target,
          int pairs = 15)
{
    const std::string log = folder + "/log";
    const Comparison result = CompareAlternating([&] { Run(measured, log); }, [&] { Run(baseline, log); }, pairs, [&] {
        Prepare(measured);
        Prepare(baseline);
    });
    PrintComparison(measured.name, baseline.name, result, target);
    const double peak = PeakMemoryMiB(measured, folder);
    std::printf("  peak memory: %s %.1f MiB (target %.0f MiB) %s", measured.name.c_str(), peak, PeakMemoryTargetMiB,
                peak <= PeakMemoryTargetMiB ? "ok" : "OVER");
    // A loop of a thousand processes is not run once more for it.
    if (baseline.commands.size() <= 2)
        std::printf(", %s %.1f MiB", baseline.name.c_str(), PeakMemoryMiB(baseline, folder));
    std::printf("\n");
    Prepare(measured);
    Prepare(baseline);
}

// On a real disk both must also reach it: dd with its own fsync, the program
// with its save's. At most the source and three copies of it exist at once.
void CompareAt(const std::string& folder, const char* where, std::int64_t mib, bool onDisk)
{
    const std::string tag = std::to_string(mib) + "MiB";
    const auto path = [&](const std::string& name) { return folder + "/" + name + "-" + tag; };
    const std::string source = path("source");
    WriteRandomFile(source, mib * MiB);
    std::printf("%s %s:\n", tag.c_str(), where);
    const auto pairvane = [&](const std::string& name, const std::string& destination, std::vector<std::string> fresh) {
        return Contender{"pairvane " + tag + name, {{PAIRVANE_BINARY, "--convert", "--output", destination, source}}, std::move(fresh)};
    };
    const std::string ddConversion = onDisk ? "conv=swab,fsync" : "conv=swab";
    const auto dd = [&](const std::string& destination) {
        return std::vector<std::string>{"dd", "if=" + source, "of=" + destination, "bs=1M", ddConversion, "status=none"};
    };

    const Contender intoNew = pairvane(", new name", path("pairvane-new"), {path("pairvane-new")});
    Race(intoNew, {"dd " + ddConversion + ", new name", {dd(path("dd-new"))}, {path("dd-new")}}, folder, onDisk ? 0.95 : 0.80);
    if (!onDisk) {
        Race(intoNew, {"cp (no swap), new name", {{"cp", source, path("cp-new")}}, {path("cp-new")}}, folder, 1.35);
        // Each run leaves the old file for the next one to replace: both replace the same one.
        WriteRandomFile(path("old"), mib * MiB);
        const Contender overOld = pairvane(", over old", path("old"), {});
        // Two processes timed together, as the user's two commands: a shell
        // around them would charge its own start to dd.
        const Contender ddThenMv{"dd new name + mv over old", {dd(path("dd-next")), {"mv", path("dd-next"), path("old")}}, {}};
        Race(overOld, ddThenMv, folder, 0.80);
        Race(overOld, {"dd in place over old", {dd(path("old"))}, {}}, folder, std::nullopt);
        std::filesystem::remove(path("old"));
    }
    std::filesystem::remove(source);
}

// 1,000 files of 4 KiB to 1 MiB, each to its own new name, in one command
// against one cp into a folder (and on disk one sync after it, which the
// program's own durability is measured against) and a dd for each file.
void CompareBatch(const std::string& folder, const char* where, bool onDisk)
{
    constexpr int Files = 1000;
    std::mt19937 random(31);
    const std::string copies = folder + "/batch-cp";
    std::filesystem::create_directories(copies);
    std::vector<std::string> sources;
    std::vector<std::string> converted;
    std::vector<std::string> copied;
    std::vector<std::vector<std::string>> ddLoop;
    std::int64_t total = 0;
    for (int i = 0; i < Files; ++i) {
        const std::string name = "rom" + std::to_string(i);
        const std::int64_t size = 4096 + static_cast<std::int64_t>(random() % (MiB - 4096 + 1));
        WriteRandomFile(folder + "/" + name + ".v64", size);
        total += size;
        sources.push_back(folder + "/" + name + ".v64");
        converted.push_back(folder + "/" + name + "-OUT.bin");
        copied.push_back(copies + "/" + name + ".v64");
        ddLoop.push_back({"dd", "if=" + sources.back(), "of=" + folder + "/" + name + "-dd.bin", "bs=1M",
                          onDisk ? "conv=swab,fsync" : "conv=swab", "status=none"});
    }
    std::printf("batch of %d files, %.0f MiB, %s:\n", Files, static_cast<double>(total) / MiB, where);
    std::vector<std::string> pairvaneCommand{PAIRVANE_BINARY, "--convert"};
    pairvaneCommand.insert(pairvaneCommand.end(), sources.begin(), sources.end());
    std::vector<std::string> cpCommand{"cp"};
    cpCommand.insert(cpCommand.end(), sources.begin(), sources.end());
    cpCommand.push_back(copies);
    std::vector<std::string> ddOutputs;
    for (const std::vector<std::string>& command : ddLoop)
        ddOutputs.push_back(command[2].substr(3));

    const Contender pairvane{"pairvane, 1,000 files", {pairvaneCommand}, converted};
    if (onDisk) {
        Race(pairvane, {"cp + sync", {cpCommand, {"sync"}}, copied}, folder, 2.0);
    } else {
        Race(pairvane, {"cp", {cpCommand}, copied}, folder, 1.6);
    }
    // A thousand processes of dd take a minute on a busy machine: one pair, for information.
    Race(pairvane, {onDisk ? "dd conv=swab,fsync, a loop" : "dd conv=swab, a loop", ddLoop, ddOutputs}, folder, std::nullopt, 1);
    for (const std::string& path : sources)
        std::filesystem::remove(path);
    std::filesystem::remove_all(copies);
}

std::int64_t AllocatedBytes(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? std::int64_t{info.st_blocks} * 512 : -1;
}

// 1 GiB of which three runs of 64 KiB hold data: cp keeps the holes, and so must the program.
void CompareSparse(const std::string& folder, const char* where)
{
    const std::string source = folder + "/sparse-source";
    {
        std::ofstream create(source, std::ios::binary | std::ios::trunc);
    }
    for (const std::int64_t at : {std::int64_t{0}, 400 * MiB, 1024 * MiB - 64 * 1024}) {
        const std::string run = folder + "/sparse-run";
        WriteRandomFile(run, 64 * 1024);
        RunProcess({"dd", "if=" + run, "of=" + source, "bs=64K", "seek=" + std::to_string(at / (64 * 1024)), "conv=notrunc",
                    "status=none"},
                   folder + "/log");
        std::filesystem::remove(run);
    }
    std::printf("1 GiB sparse source, three 64 KiB runs of data, %s:\n", where);
    const std::string converted = folder + "/sparse-pairvane";
    const std::string copied = folder + "/sparse-cp";
    Race({"pairvane, sparse, new name", {{PAIRVANE_BINARY, "--convert", "--output", converted, source}}, {converted}},
         {"cp, sparse, new name", {{"cp", source, copied}}, {copied}}, folder, 2.0);
    RunProcess({PAIRVANE_BINARY, "--convert", "--output", converted, source}, folder + "/log");
    const double allocated = static_cast<double>(AllocatedBytes(converted)) / MiB;
    std::printf("  destination allocates %.2f MiB (target 4 MiB) %s, the source %.2f MiB\n", allocated,
                allocated <= 4 ? "ok" : "OVER", static_cast<double>(AllocatedBytes(source)) / MiB);
    std::filesystem::remove(converted);
    std::filesystem::remove(source);
}

}

int main()
{
    // Each row as it is measured, also into a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    {
        BenchFolder memory;
        for (const std::int64_t mib : {16, 64, 256, 1024})
            CompareAt(memory.Path(), "in memory", mib, false);
        CompareBatch(memory.Path(), "in memory", false);
        CompareSparse(memory.Path(), "in memory");
    }
    // The build folder is on the disk the project lives on.
    const std::string disk = std::filesystem::current_path() / "process-bench";
    std::filesystem::create_directories(disk);
    for (const std::int64_t mib : {64, 256})
        CompareAt(disk, "on disk", mib, true);
    CompareBatch(disk, "on disk", true);
    CompareSparse(disk, "on disk");
    std::filesystem::remove_all(disk);
}
