// The whole program against dd conv=swab, as a user would run either: one
// process per file, started afresh, timed from start to exit.
#include "BenchSupport.h"

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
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

// On a real disk both must also reach it: dd with its own fsync, the program with its save's.
void CompareWithDd(const std::string& folder, const char* where, std::int64_t mib, const char* ddConversion, double target)
{
    const std::string tag = std::to_string(mib) + "MiB";
    const std::string source = folder + "/source-" + tag;
    const std::string log = folder + "/log";
    WritePatternFile(source, mib * MiB);
    const auto dd = [&] {
        RunProcess({"dd", "if=" + source, "of=" + folder + "/dd-" + tag, "bs=1M", std::string("conv=") + ddConversion, "status=none"}, log);
    };
    const Comparison result = CompareAlternating(
        [&] { RunProcess({PAIRVANE_BINARY, "--convert", "--output", folder + "/pairvane-" + tag, source}, log); }, dd, 9);
    PrintComparison(std::string("pairvane --convert ") + tag + " " + where, std::string("dd conv=") + ddConversion, result, target);
    // The same race run by the least the whole-file design needs: how much of
    // the gap above is the program's and how much the design's on this machine.
    const Comparison floor = CompareAlternating([&] { RunProcess({FLOOR_BINARY, source, folder + "/floor-" + tag}, log); }, dd, 9);
    PrintComparison("  floor process " + tag + " " + where, std::string("dd conv=") + ddConversion, floor, target);
    std::filesystem::remove(source);
}

}

int main()
{
    {
        BenchFolder memory;
        for (const std::int64_t mib : {16, 64, 256})
            CompareWithDd(memory.Path(), "in memory", mib, "swab", 0.95);
    }
    // The build folder is on the disk the project lives on.
    const std::string disk = std::filesystem::current_path() / "process-bench";
    std::filesystem::create_directories(disk);
    for (const std::int64_t mib : {64, 256})
        CompareWithDd(disk, "on disk", mib, "swab,fsync", 1.0);
    std::filesystem::remove_all(disk);
}
