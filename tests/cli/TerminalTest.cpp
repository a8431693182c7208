#include "TestFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <map>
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

TEST(TerminalStart, MissingWindowProgramIsReported)
{
    TempFolder folder;
    const std::string alone = folder / "pairvane";
    WriteBytes(alone, ReadBytes(PAIRVANE_BINARY));
    ASSERT_EQ(::chmod(alone.c_str(), 0700), 0);

    const ProgramRun run = RunProgram(folder.Path(), {}, alone);

    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind("pairvane: cannot show the window: /", 0), 0u) << run.err;
    EXPECT_TRUE(run.err.ends_with("/pairvane: No such file or directory\n")) << run.err;
    EXPECT_EQ(run.out, "");
}

// Nothing in the folder the program starts from is loaded into it: neither a
// library the loader would take nor the window's old module.
struct PlantedCase {
    std::string name;
    bool copy;
    std::vector<std::string> arguments;
    int status;
    std::string message;
};

void PrintTo(const PlantedCase& planted, std::ostream* out) { *out << planted.name; }

class PlantedLibraries : public testing::TestWithParam<PlantedCase> {};

TEST_P(PlantedLibraries, AreNotLoaded)
{
    TempFolder elsewhere;
    TempFolder start;
    const Bytes notLibrary{'n', 'o', 't', ' ', 'E', 'L', 'F'};
    for (const char* name : {"libgcc_s.so.1", "libstdc++.so.6", "libc.so.6", "libQt6Core.so.6", "pairvane-window.so"})
        WriteBytes(start / name, notLibrary);
    WriteBytes(start / "game.v64", Even);
    std::string program = PAIRVANE_BINARY;
    if (GetParam().copy) {
        program = elsewhere / "pairvane";
        WriteBytes(program, ReadBytes(PAIRVANE_BINARY));
        ASSERT_EQ(::chmod(program.c_str(), 0700), 0);
    }

    const ProgramRun run = RunProgram(start.Path(), GetParam().arguments, program, {"LD_DEBUG=files"});

    EXPECT_EQ(run.status, GetParam().status) << run.err;
    EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("libstdc++"), std::string::npos) << "the loader's trace is missing";
    EXPECT_EQ(run.err.find(start.Path()), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    TerminalStart, PlantedLibraries,
    testing::Values(PlantedCase{"Conversion", true, {"--convert", "game.v64"}, 0, ""},
                    PlantedCase{"Window", false, {"game.v64"}, 1, "pairvane: cannot open the window: no display"}),
    [](const testing::TestParamInfo<PlantedCase>& info) { return info.param.name; });

// Without a display the window says so and what to do instead, and ends with
// a failure of its own, not Qt's abort.
struct NoDisplayCase {
    std::string name;
    std::vector<std::string> environment;
};

void PrintTo(const NoDisplayCase& noDisplay, std::ostream* out) { *out << noDisplay.name; }

class WindowStart : public testing::TestWithParam<NoDisplayCase> {};

TEST_P(WindowStart, WithoutDisplaySaysSo)
{
    TempFolder folder;
    std::vector<std::string> environment{"XDG_RUNTIME_DIR=" + folder.Path()};
    for (const std::string& entry : GetParam().environment)
        environment.push_back(entry);

    const ProgramRun run = RunProgram(folder.Path(), {}, PAIRVANE_BINARY, environment);

    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "pairvane: cannot open the window: no display (use --convert to convert from a terminal)\n");
    EXPECT_EQ(run.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    TerminalStart, WindowStart,
    testing::Values(NoDisplayCase{"None", {}}, NoDisplayCase{"UnreachableX", {"DISPLAY=:987"}},
                    NoDisplayCase{"MissingWaylandSocket", {"WAYLAND_DISPLAY=wayland-0"}}),
    [](const testing::TestParamInfo<NoDisplayCase>& info) { return info.param.name; });

}
