// The whole program against dd conv=swab and against cp (which copies and
// swaps nothing: the floor), as a user would run each: one process per file,
// started afresh, timed from start to exit, with its peak memory.
#include "BenchSupport.h"

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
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

// In MiB. Through GNU time, since a child's own count would start from this
// process's size: a spawned child inherits the high-water mark of the memory
// it was copied from.
double PeakMemoryMiB(const std::vector<std::string>& arguments, const std::string& folder)
{
    const std::string report = folder + "/peak";
    std::vector<std::string> timed{"/usr/bin/time", "-f", "%M", "-o", report};
    timed.insert(timed.end(), arguments.begin(), arguments.end());
    RunProcess(timed, folder + "/log");
    std::ifstream in(report);
    double kib = 0;
    in >> kib;
    return kib / 1024;
}

struct Contender {
    std::string name;
    std::vector<std::string> arguments;
};

void Race(const Contender& measured, const Contender& baseline, const std::string& folder, double target)
{
    const std::string log = folder + "/log";
    const Comparison result = CompareAlternating([&] { RunProcess(measured.arguments, log); }, [&] { RunProcess(baseline.arguments, log); }, 9);
    PrintComparison(measured.name, baseline.name, result, target);
    std::printf("  peak memory: %s %.1f MiB, %s %.1f MiB\n", measured.name.c_str(), PeakMemoryMiB(measured.arguments, folder),
                baseline.name.c_str(), PeakMemoryMiB(baseline.arguments, folder));
}

// On a real disk both must also reach it: dd with its own fsync, the program with its save's.
void CompareAt(const std::string& folder, const char* where, std::int64_t mib, bool onDisk)
{
    const std::string tag = std::to_string(mib) + "MiB";
    const std::string source = folder + "/source-" + tag;
    WritePatternFile(source, mib * MiB);
    const std::string label = tag + " " + where;
    const Contender pairvane{"pairvane --convert " + label, {PAIRVANE_BINARY, "--convert", "--output", folder + "/pairvane-" + tag, source}};
    const std::string ddConversion = onDisk ? "conv=swab,fsync" : "conv=swab";
    const Contender dd{"dd " + ddConversion, {"dd", "if=" + source, "of=" + folder + "/dd-" + tag, "bs=1M", ddConversion, "status=none"}};
    Race(pairvane, dd, folder, onDisk ? 0.92 : 0.80);
    if (!onDisk) {
        const Contender cp{"cp (no swap)", {"cp", source, folder + "/cp-" + tag}};
        Race(pairvane, cp, folder, 1.35);
    }
    std::filesystem::remove(source);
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
