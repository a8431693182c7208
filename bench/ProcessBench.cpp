// The whole program against dd conv=swab and against cp (which copies and
// swaps nothing: the floor), as a user would run each: one process per file,
// started afresh, timed from start to exit, with its peak memory. Like for
// like: into a new name, each writes a file that was not there before; over an
// existing file, the program's replace, which holds the old file until the new
// one is whole, races the same replace by hand, dd into a new name and mv over
// the old one. dd truncating the old file in place, which loses it when stopped
// halfway, is shown for information only.
#include "BenchSupport.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <spawn.h>
#include <stdexcept>
#include <string>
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
    // Removed before each run, untimed, so that the run writes it as a new file; empty for none.
    std::string fresh;
};

void Prepare(const Contender& contender)
{
    if (!contender.fresh.empty())
        std::filesystem::remove(contender.fresh);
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

constexpr double PeakMemoryTargetMiB = 16;

void Race(const Contender& measured, const Contender& baseline, const std::string& folder, std::optional<double> target)
{
    const std::string log = folder + "/log";
    const Comparison result = CompareAlternating([&] { Run(measured, log); }, [&] { Run(baseline, log); }, 9, [&] {
        Prepare(measured);
        Prepare(baseline);
    });
    PrintComparison(measured.name, baseline.name, result, target);
    const double peak = PeakMemoryMiB(measured, folder);
    std::printf("  peak memory: %s %.1f MiB (target %.0f MiB) %s, %s %.1f MiB\n", measured.name.c_str(), peak,
                PeakMemoryTargetMiB, peak <= PeakMemoryTargetMiB ? "ok" : "OVER", baseline.name.c_str(),
                PeakMemoryMiB(baseline, folder));
}

// On a real disk both must also reach it: dd with its own fsync, the program with its save's.
void CompareAt(const std::string& folder, const char* where, std::int64_t mib, bool onDisk)
{
    const std::string tag = std::to_string(mib) + "MiB";
    const auto path = [&](const std::string& name) { return folder + "/" + name + "-" + tag; };
    const std::string source = path("source");
    WritePatternFile(source, mib * MiB);
    std::printf("%s %s:\n", tag.c_str(), where);
    const auto pairvane = [&](const std::string& name, const std::string& destination, const std::string& fresh) {
        return Contender{"pairvane " + tag + name, {{PAIRVANE_BINARY, "--convert", "--output", destination, source}}, fresh};
    };
    const std::string ddConversion = onDisk ? "conv=swab,fsync" : "conv=swab";
    const auto dd = [&](const std::string& destination) {
        return std::vector<std::string>{"dd", "if=" + source, "of=" + destination, "bs=1M", ddConversion, "status=none"};
    };

    const Contender intoNew = pairvane(", new name", path("pairvane-new"), path("pairvane-new"));
    Race(intoNew, {"dd " + ddConversion + ", new name", {dd(path("dd-new"))}, path("dd-new")}, folder, onDisk ? 0.92 : 0.80);
    if (!onDisk) {
        Race(intoNew, {"cp (no swap), new name", {{"cp", source, path("cp-new")}}, path("cp-new")}, folder, 1.35);
        // Each run leaves the old file for the next one to replace.
        WritePatternFile(path("pairvane-old"), mib * MiB);
        WritePatternFile(path("dd-old"), mib * MiB);
        const Contender overOld = pairvane(", over old", path("pairvane-old"), "");
        // Two processes timed together, as the user's two commands: a shell
        // around them would charge its own start to dd.
        const Contender ddThenMv{"dd new name + mv over old", {dd(path("dd-next")), {"mv", path("dd-next"), path("dd-old")}}, ""};
        Race(overOld, ddThenMv, folder, 0.80);
        Race(overOld, {"dd in place over old", {dd(path("dd-old"))}, ""}, folder, std::nullopt);
    }
    for (const char* name : {"source", "pairvane-new", "dd-new", "cp-new", "pairvane-old", "dd-old"})
        std::filesystem::remove(path(name));
}

}

int main()
{
    {
        BenchFolder memory;
        for (const std::int64_t mib : {16, 64, 256, 1024})
            CompareAt(memory.Path(), "in memory", mib, false);
    }
    // The build folder is on the disk the project lives on.
    const std::string disk = std::filesystem::current_path() / "process-bench";
    std::filesystem::create_directories(disk);
    for (const std::int64_t mib : {64, 256})
        CompareAt(disk, "on disk", mib, true);
    std::filesystem::remove_all(disk);
}
