#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <regex>
#include <sched.h>
#include <sstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

struct ProgramRun {
    int status = -1;
    std::string out;
    std::string err;
};

// The program as a terminal starts it, with no display of any kind to find.
ProgramRun RunProgram(const std::string& folder, const std::vector<std::string>& arguments,
                      const std::string& program = PAIRVANE_BINARY, const std::vector<std::string>& extraEnvironment = {})
{
    TempFolder output;
    const std::string outPath = output / "out";
    const std::string errPath = output / "err";
    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string entry = *variable;
        if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("WAYLAND_DISPLAY=", 0) != 0 && entry.rfind("QT_QPA_PLATFORM=", 0) != 0)
            environment.push_back(entry);
    }
    environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
    const pid_t child = ::fork();
    if (child == 0) {
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (const std::string& entry : environment)
            envp.push_back(const_cast<char*>(entry.c_str()));
        envp.push_back(nullptr);
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (::chdir(folder.c_str()) != 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0)
            ::_exit(127);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ProgramRun run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    const Bytes out = ReadBytes(outPath);
    const Bytes err = ReadBytes(errPath);
    run.out.assign(out.begin(), out.end());
    run.err.assign(err.begin(), err.end());
    return run;
}

using Files = std::map<std::string, Bytes>;

const Bytes Even{0x01, 0x02, 0x03, 0x04};
const Bytes EvenSwapped{0x02, 0x01, 0x04, 0x03};
const Bytes Odd{0xA1, 0xB2, 0xC3};
const Bytes OddSwapped{0xB2, 0xA1, 0xC3};

struct TerminalCase {
    const char* name;
    Files before;
    std::vector<std::string> arguments;
    int status;
    // "{}" stands for the folder the program runs in; a leading "*" asks only for the start.
    std::string out;
    std::string err;
    Files after;
};

void PrintTo(const TerminalCase& row, std::ostream* out)
{
    *out << '"' << row.name << '"';
}

std::string InFolder(std::string text, const std::string& folder)
{
    for (std::size_t at = 0; (at = text.find("{}", at)) != std::string::npos; at += folder.size())
        text.replace(at, 2, folder);
    return text;
}

void ExpectText(const std::string& actual, const std::string& expected, const char* stream)
{
    if (!expected.empty() && expected.front() == '*')
        EXPECT_EQ(actual.substr(0, expected.size() - 1), expected.substr(1)) << stream;
    else
        EXPECT_EQ(actual, expected) << stream;
}

class TerminalTest : public testing::TestWithParam<TerminalCase> {};

TEST_P(TerminalTest, ConvertsWithoutDisplay)
{
    TempFolder folder;
    for (const auto& [name, bytes] : GetParam().before)
        WriteBytes(folder / name, bytes);

    const ProgramRun run = RunProgram(folder.Path(), GetParam().arguments);

    EXPECT_EQ(run.status, GetParam().status);
    ExpectText(run.out, InFolder(GetParam().out, folder.Path()), "standard output");
    ExpectText(run.err, InFolder(GetParam().err, folder.Path()), "standard error");
    std::vector<std::string> expectedNames;
    for (const auto& [name, bytes] : GetParam().after) {
        expectedNames.push_back(name);
        EXPECT_EQ(ReadBytes(folder / name), bytes) << name;
    }
    EXPECT_EQ(Names(folder.Path()), expectedNames);
}

const std::string Hint = "Try 'pairvane --help' for more information.\n";

INSTANTIATE_TEST_SUITE_P(CommandLines, TerminalTest,
    testing::Values(
        TerminalCase{"OneFile", {{"game.v64", Even}}, {"--convert", "game.v64"}, 0, "", "",
                     {{"game-OUT.bin", EvenSwapped}, {"game.v64", Even}}},
        TerminalCase{"ThreeWithOneMissing", {{"a.v64", Even}, {"c.v64", Odd}}, {"-c", "a.v64", "b.v64", "c.v64"}, 1, "",
                     "pairvane: Cannot open file \"{}/b.v64\". No such file or directory.\n",
                     {{"a-OUT.bin", EvenSwapped}, {"a.v64", Even}, {"c-OUT.bin", OddSwapped}, {"c.v64", Odd}}},
        TerminalCase{"OutputInPlace", {{"game.rom", Odd}}, {"-c", "-o", "game.rom", "game.rom"}, 0, "", "",
                     {{"game.rom", OddSwapped}}},
        TerminalCase{"OutputElsewhereVerbose", {{"game.rom", Even}}, {"-cv", "--output=roms.bin", "game.rom"}, 0,
                     "game.rom -> roms.bin\n", "", {{"game.rom", Even}, {"roms.bin", EvenSwapped}}},
        TerminalCase{"OutputWithTwoSources", {{"a.v64", Even}, {"b.v64", Even}}, {"-c", "-o", "x.bin", "a.v64", "b.v64"}, 2, "",
                     "pairvane: --output takes exactly one SOURCE\n" + Hint, {{"a.v64", Even}, {"b.v64", Even}}},
        TerminalCase{"UnknownOption", {{"a.v64", Even}}, {"--convert", "--swap-words", "a.v64"}, 2, "",
                     "pairvane: unrecognized option '--swap-words'\n" + Hint, {{"a.v64", Even}}},
        TerminalCase{"NoSource", {}, {"-c"}, 2, "", "pairvane: no SOURCE to convert\n" + Hint, {}},
        TerminalCase{"SameSuggestionTwice", {{"game.v64", Even}, {"game.z64", Odd}}, {"-c", "game.v64", "game.z64"}, 1, "",
                     "pairvane: Cannot create file \"{}/game-OUT.bin\". It is already the destination of \"{}/game.v64\"\n",
                     {{"game-OUT.bin", EvenSwapped}, {"game.v64", Even}, {"game.z64", Odd}}},
        TerminalCase{"Help", {}, {"--help"}, 0, "*Usage: pairvane [FILE]\n  or:  pairvane --convert [--output DEST] SOURCE...\n", "", {}},
        TerminalCase{"Version", {}, {"--version"}, 0, "pairvane 1.0.0.0\n", "", {}}),
    [](const testing::TestParamInfo<TerminalCase>& info) { return info.param.name; });

}

namespace {

// The terminal's start must not pay for the window's libraries.
TEST(TerminalStart, ConvertsWithoutLoadingQt)
{
    TempFolder folder;
    WriteBytes(folder / "game.v64", Even);

    const ProgramRun run = RunProgram(folder.Path(), {"--convert", "game.v64"}, PAIRVANE_BINARY, {"LD_DEBUG=files"});

    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadBytes(folder / "game-OUT.bin"), EvenSwapped);
    EXPECT_NE(run.err.find("libstdc++"), std::string::npos) << "the loader's trace is missing";
    EXPECT_EQ(run.err.find("libQt6"), std::string::npos) << run.err;
}

TEST(TerminalStart, MissingWindowModuleIsReported)
{
    TempFolder folder;
    const std::string alone = folder / "pairvane";
    WriteBytes(alone, ReadBytes(PAIRVANE_BINARY));
    ASSERT_EQ(::chmod(alone.c_str(), 0700), 0);

    const ProgramRun run = RunProgram(folder.Path(), {}, alone);

    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind("pairvane: cannot show the window: pairvane-window.so: ", 0), 0u) << run.err;
    EXPECT_EQ(run.out, "");
}

}

namespace {

std::string FindProgram(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::stringstream folders(path == nullptr ? "" : path);
    for (std::string folder; std::getline(folders, folder, ':');) {
        const std::string candidate = folder + "/" + name;
        if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

// For a child: empties /proc in a mount namespace of its own, so that the
// program must name its new file from the start.
bool HideProc()
{
    return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/proc", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
           && ::mount("none", "/proc", "tmpfs", 0, nullptr) == 0;
}

struct SyncOrder {
    const char* name;
    bool destinationExists;
    bool withoutProc;
};

void PrintTo(const SyncOrder& row, std::ostream* out)
{
    *out << '"' << row.name << '"';
}

class SaveSyncOrder : public testing::TestWithParam<SyncOrder> {};

// A crash must find either the old file or the whole new one under the name:
// the new content is synced after its last write and before any link or
// rename names it, and the folder after the last of those.
TEST_P(SaveSyncOrder, ContentIsOnDiskBeforeItTakesTheName)
{
    const std::string strace = FindProgram("strace");
    if (strace.empty())
        GTEST_SKIP() << "strace is not installed";
    if (GetParam().withoutProc && ::geteuid() != 0)
        GTEST_SKIP() << "needs root to hide /proc";
    TempFolder folder;
    Bytes source(600 * 1024);
    for (std::size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<std::uint8_t>(i * 13);
    WriteBytes(folder / "game.v64", source);
    if (GetParam().destinationExists)
        WriteBytes(folder / "dest.bin", Even);
    const std::string trace = folder / "trace";
    const std::vector<std::string> arguments{"-f", "-o", trace, "-e", "trace=openat,write,fsync,fdatasync,linkat,renameat,renameat2",
                                             PAIRVANE_BINARY, "--convert", "-o", "dest.bin", "game.v64"};

    constexpr int CannotHideProc = 77;
    const int status = InChild([&] {
        if (GetParam().withoutProc && !HideProc())
            return CannotHideProc;
        return RunProgram(folder.Path(), arguments, strace).status;
    });
    if (status == CannotHideProc)
        GTEST_SKIP() << "cannot hide /proc here";
    ASSERT_EQ(status, 0);
    Bytes swapped = source;
    for (std::size_t i = 0; i + 1 < swapped.size(); i += 2)
        std::swap(swapped[i], swapped[i + 1]);
    EXPECT_EQ(ReadBytes(folder / "dest.bin"), swapped);

    const std::regex open(R"re(^\d+ +openat\(.*(O_TMPFILE|"\.pairvane-).*\) = (\d+))re");
    const std::regex write(R"re(^\d+ +write\((\d+),)re");
    const std::regex sync(R"re(^\d+ +f(?:data)?sync\((\d+)\) += 0)re");
    const std::regex link(R"re(^\d+ +linkat\(AT_FDCWD, "/proc/self/fd/(\d+)", (\d+), "([^"]*)",[^)]*\) += 0)re");
    const std::regex rename(R"re(^\d+ +renameat2?\(\d+, "\.pairvane-[^"]*", (\d+), "([^"]*)"[^)]*\) += 0)re");
    std::ifstream lines(trace);
    std::string content, namingFolder, lastName;
    int index = 0, lastWrite = -1, contentSync = -1, firstNaming = -1, lastNaming = -1, folderSync = -1;
    for (std::string line; std::getline(lines, line); ++index) {
        std::smatch match;
        if (content.empty() && std::regex_search(line, match, open)) {
            content = match[2];
        } else if (std::regex_search(line, match, write) && match[1] == content) {
            lastWrite = index;
        } else if (std::regex_search(line, match, sync)) {
            if (match[1] == content && firstNaming < 0)
                contentSync = index;
            if (match[1] == namingFolder && lastNaming >= 0)
                folderSync = index;
        } else if (std::regex_search(line, match, link) && match[1] == content) {
            firstNaming = firstNaming < 0 ? index : firstNaming;
            lastNaming = index;
            namingFolder = match[2];
            lastName = match[3];
        } else if (std::regex_search(line, match, rename)) {
            firstNaming = firstNaming < 0 ? index : firstNaming;
            lastNaming = index;
            namingFolder = match[1];
            lastName = match[2];
        }
    }
    ASSERT_FALSE(content.empty()) << "no new file in the trace";
    EXPECT_EQ(lastName, "dest.bin");
    EXPECT_GE(lastWrite, 0);
    EXPECT_GT(contentSync, lastWrite) << "the content is not synced after its last write";
    EXPECT_GT(firstNaming, contentSync) << "the content is named before it is synced";
    EXPECT_GT(folderSync, lastNaming) << "the folder is not synced after the name is given";
    EXPECT_EQ(Names(folder.Path()), (std::vector<std::string>{"dest.bin", "game.v64", "trace"}));
}

INSTANTIATE_TEST_SUITE_P(Temporaries, SaveSyncOrder,
    testing::Values(SyncOrder{"UnnamedOverOld", true, false}, SyncOrder{"UnnamedNew", false, false},
                    SyncOrder{"NamedOverOld", true, true}),
    [](const testing::TestParamInfo<SyncOrder>& info) { return info.param.name; });

}
