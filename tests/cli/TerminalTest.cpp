/*
 * Runs the built program as a child process, as a terminal would, with every display variable
 * removed, and checks its exit status, its standard output and error, and the files left in its
 * folder. A table of command lines covers options, the byte-pair swap and destinations that
 * collide through symbolic or hard links. Other tests cover a sparse source past 2 GiB, which
 * libraries get loaded, missing displays, broken standard output, /proc sources with no reported
 * length, and descriptors named as destinations. Under strace, tests check the order of writes,
 * syncs and namings. RunProgram is the shared path: it forks, sends both streams to files, waits,
 * and reads them back.
 */
#include "PosixPipeReader.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

// The test's own environment, copied for each child without the display variables.
extern char** environ;

namespace {

// What a finished child left: its status in the form a shell reports, and its standard output and
// error read back from files.
struct ProgramRun {
    int status = -1;
    std::string out;
    std::string err;
};

// The program as a terminal starts it, with no display of any kind to find;
// inChild changes the child's lot just before the program starts.
ProgramRun RunProgram(const std::string& folder, const std::vector<std::string>& arguments,
                      const std::string& program = PAIRVANE_BINARY, const std::vector<std::string>& extraEnvironment = {},
                      const std::function<void()>& inChild = {})
{
    // Kept apart from the folder the program runs in, so the two capture files never appear in the
    // folder listings the cases compare.
    TempFolder output;
    const std::string outPath = output / "out";
    const std::string errPath = output / "err";
    // Each display variable is dropped by its exact "NAME=" prefix; extraEnvironment is appended
    // afterwards, so a case can set one of them again.
    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string entry = *variable;
        if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("WAYLAND_DISPLAY=", 0) != 0 && entry.rfind("QT_QPA_PLATFORM=", 0) != 0)
            environment.push_back(entry);
    }
    environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
    // The child builds its argument and environment arrays from its own copies of the strings; the
    // pointers stay valid up to execve, which copies them.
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
        // Opened by the child after fork, so only the program holds them; O_TRUNC clears whatever
        // a file held before.
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Any failure before execve ends the child with 127, the same status a failed execve
        // leaves, and _exit skips the exit handlers and buffered output inherited from the test
        // process.
        if (::chdir(folder.c_str()) != 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0)
            ::_exit(127);
        // Run last, after the redirection and the change of folder, so what it does (a limit, a
        // descriptor closed or replaced) is what the program starts with.
        if (inChild)
            inChild();
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ProgramRun run;
    // A signal is reported as 128 plus its number, the way a shell reports it: SIGPIPE, 13, gives
    // 141.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // Read only after waitpid, when the child has written everything it will.
    const Bytes out = ReadBytes(outPath);
    const Bytes err = ReadBytes(errPath);
    run.out.assign(out.begin(), out.end());
    run.err.assign(err.begin(), err.end());
    return run;
}

// By path in the folder, "d/game.rom" in a folder of its own.
using Files = std::map<std::string, Bytes>;
// Symbolic links by path, each with its target.
using Links = std::map<std::string, std::string>;

// The conversion swaps each pair of bytes; with an odd length the last byte stays in place, so A1
// B2 C3 becomes B2 A1 C3.
const Bytes Even{0x01, 0x02, 0x03, 0x04};
const Bytes EvenSwapped{0x02, 0x01, 0x04, 0x03};
const Bytes Odd{0xA1, 0xB2, 0xC3};
const Bytes OddSwapped{0xB2, 0xA1, 0xC3};

// One command line: the files made before the run, the arguments, and the exit status, streams and
// folder contents the run must end with.
struct TerminalCase {
    const char* name;
    Files before;
    std::vector<std::string> arguments;
    int status;
    // "{}" stands for the folder the program runs in; a leading "*" asks only for the start.
    std::string out;
    std::string err;
    // The files and folders afterwards: nothing else is there, links aside.
    Files after;
    Links links = {};
    // Further names of files already there, by path, each with the file it names.
    Links hardLinks = {};
    // For every file the program writes, as RLIMIT_FSIZE.
    rlim_t fileSizeLimit = RLIM_INFINITY;
};

// Lets the test framework print a case by its name instead of dumping its fields.
void PrintTo(const TerminalCase& row, std::ostream* out)
{
    *out << '"' << row.name << '"';
}

// Replaces every "{}" with the folder; the search resumes after the inserted text, so a folder
// whose own path holds "{}" is not expanded again. "{}/b.v64" with /tmp/x gives /tmp/x/b.v64.
std::string InFolder(std::string text, const std::string& folder)
{
    for (std::size_t at = 0; (at = text.find("{}", at)) != std::string::npos; at += folder.size())
        text.replace(at, 2, folder);
    return text;
}

void ExpectText(const std::string& actual, const std::string& expected, const char* stream)
{
    // With a leading '*', only the first expected.size() - 1 characters of actual are compared, so
    // "*Usage" checks that the output starts with "Usage"; an actual that is shorter is compared
    // whole and fails.
    if (!expected.empty() && expected.front() == '*')
        EXPECT_EQ(actual.substr(0, expected.size() - 1), expected.substr(1)) << stream;
    else
        EXPECT_EQ(actual, expected) << stream;
}

class TerminalTest : public testing::TestWithParam<TerminalCase> {};

// Everything in the folder but links, folders ending in "/".
std::vector<std::string> Contents(const std::string& folder)
{
    std::vector<std::string> contents;
    // A link, to a file or a folder, is left out, and with default options the iterator does not
    // go down through a link to a folder; folders are listed with a trailing "/", and the list is
    // sorted.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_symlink())
            continue;
        const std::string path = entry.path().lexically_relative(folder).string();
        contents.push_back(entry.is_directory() ? path + "/" : path);
    }
    std::sort(contents.begin(), contents.end());
    return contents;
}

// Each file in the map plus every folder above it: "d/sub/keep" adds "d/", "d/sub/" and itself.
// The set drops repeats, and its order is the same string order std::sort gives Contents.
std::vector<std::string> ExpectedContents(const Files& files)
{
    std::set<std::string> contents;
    for (const auto& [name, bytes] : files) {
        contents.insert(name);
        for (std::size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1))
            contents.insert(name.substr(0, slash + 1));
    }
    return {contents.begin(), contents.end()};
}

TEST_P(TerminalTest, ConvertsWithoutDisplay)
{
    TempFolder folder;
    // Parent folders are made first, so "d/game.v64" can be written into a new folder d.
    for (const auto& [name, bytes] : GetParam().before) {
        std::filesystem::create_directories(std::filesystem::path(folder / name).parent_path());
        WriteBytes(folder / name, bytes);
    }
    // Symbolic links are made after the files and may point at something that does not exist yet,
    // such as a destination the program is to create; a target is read from the link's own folder,
    // hence "../game-OUT.bin" from x.
    for (const auto& [name, target] : GetParam().links)
        std::filesystem::create_symlink(target, folder / name);
    // A hard link needs its target to exist, so these come last; both names then share one file,
    // which Contents lists under each name.
    for (const auto& [name, target] : GetParam().hardLinks)
        std::filesystem::create_hard_link(folder / target, folder / name);

    // The same soft and hard limit, set only in the child so the test process itself is never
    // limited; the default RLIM_INFINITY sets no limit.
    const rlimit limit{GetParam().fileSizeLimit, GetParam().fileSizeLimit};
    const ProgramRun run = RunProgram(folder.Path(), GetParam().arguments, PAIRVANE_BINARY, {},
                                      [&limit] { ::setrlimit(RLIMIT_FSIZE, &limit); });

    EXPECT_EQ(run.status, GetParam().status);
    ExpectText(run.out, InFolder(GetParam().out, folder.Path()), "standard output");
    ExpectText(run.err, InFolder(GetParam().err, folder.Path()), "standard error");
    for (const auto& [name, bytes] : GetParam().after)
        EXPECT_EQ(ReadBytes(folder / name), bytes) << name;
    // Every entry present, file or folder, must come from the after map, and nothing in it may be
    // missing.
    EXPECT_EQ(Contents(folder.Path()), ExpectedContents(GetParam().after));
}

// The line every usage error ends with, after the error's own line.
const std::string Hint = "Try 'pairvane --help' for more information.\n";

// Each case's name field becomes its test name. Status 2 is a usage error, with the hint and no
// file touched. Status 1 is a failure for one source while the others still convert, as in
// ThreeWithOneMissing, where a and c convert around the missing b. A destination already claimed,
// by an earlier destination or by a source itself, even through a symbolic or hard link, is
// refused with its reason. In PastFileSizeLimit both sources pass the 1024-byte limit, and neither
// leaves a file behind.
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
        TerminalCase{"TwoOutputs", {{"a.v64", Even}}, {"-c", "-o", "a.rom", "--output=b.rom", "a.v64"}, 2, "",
                     "pairvane: multiple output files specified\n" + Hint, {{"a.v64", Even}}},
        TerminalCase{"SameOutputTwice", {{"a.v64", Even}}, {"-c", "-o", "a.rom", "--output=a.rom", "a.v64"}, 0, "", "",
                     {{"a.rom", EvenSwapped}, {"a.v64", Even}}},
        TerminalCase{"VerboseWithoutConvert", {{"a.v64", Even}}, {"-v", "a.v64"}, 2, "",
                     "pairvane: --output and --verbose need --convert\n" + Hint, {{"a.v64", Even}}},
        TerminalCase{"UnknownOption", {{"a.v64", Even}}, {"--convert", "--swap-words", "a.v64"}, 2, "",
                     "pairvane: unrecognized option '--swap-words'\n" + Hint, {{"a.v64", Even}}},
        TerminalCase{"ArgumentToHelp", {}, {"--help=x"}, 2, "", "pairvane: option '--help' doesn't allow an argument\n" + Hint, {}},
        TerminalCase{"ArgumentToConvert", {{"a.v64", Even}}, {"--convert=yes", "a.v64"}, 2, "",
                     "pairvane: option '--convert' doesn't allow an argument\n" + Hint, {{"a.v64", Even}}},
        TerminalCase{"AmbiguousAbbreviation", {{"a.v64", Even}}, {"-c", "--ver", "a.v64"}, 2, "",
                     "pairvane: option '--ver' is ambiguous; possibilities: '--verbose' '--version'\n" + Hint, {{"a.v64", Even}}},
        TerminalCase{"OutputWithoutArgument", {{"a.v64", Even}}, {"-c", "a.v64", "-o"}, 2, "",
                     "pairvane: option requires an argument -- 'o'\n" + Hint, {{"a.v64", Even}}},
        TerminalCase{"LongOutputWithoutArgument", {{"a.v64", Even}}, {"-c", "a.v64", "--output"}, 2, "",
                     "pairvane: option '--output' requires an argument\n" + Hint, {{"a.v64", Even}}},
        TerminalCase{"EmptyOutput", {{"a.v64", Even}}, {"-c", "-o", "", "a.v64"}, 2, "",
                     "pairvane: --output needs a destination\n" + Hint, {{"a.v64", Even}}},
        TerminalCase{"OptionAfterSource", {{"game.rom", Odd}}, {"game.rom", "-c"}, 0, "", "",
                     {{"game-OUT.bin", OddSwapped}, {"game.rom", Odd}}},
        TerminalCase{"HelpAfterEndOfOptions", {{"--help", Even}}, {"-c", "--", "--help"}, 0, "", "",
                     {{"--help", Even}, {"--help-OUT.bin", EvenSwapped}}},
        TerminalCase{"FailedDestinationTakenLater", {{"game.z64", Odd}}, {"-c", "game.v64", "game.z64"}, 1, "",
                     "pairvane: Cannot open file \"{}/game.v64\". No such file or directory.\n",
                     {{"game-OUT.bin", OddSwapped}, {"game.z64", Odd}}},
        TerminalCase{"UnknownShortOption", {{"a.v64", Even}}, {"-cx", "a.v64"}, 2, "",
                     "pairvane: invalid option -- 'x'\n" + Hint, {{"a.v64", Even}}},
        TerminalCase{"NoSource", {}, {"-c"}, 2, "", "pairvane: no SOURCE to convert\n" + Hint, {}},
        TerminalCase{"SameSuggestionTwice", {{"game.v64", Even}, {"game.z64", Odd}}, {"-c", "game.v64", "game.z64"}, 1, "",
                     "pairvane: Cannot create file \"{}/game-OUT.bin\". It is already the destination of \"{}/game.v64\".\n",
                     {{"game-OUT.bin", EvenSwapped}, {"game.v64", Even}, {"game.z64", Odd}}},
        TerminalCase{"SameFolderThroughALink", {{"d/game.v64", Even}, {"d/game.rom", Odd}}, {"-c", "d/game.v64", "dl/game.rom"}, 1, "",
                     "pairvane: Cannot create file \"{}/dl/game-OUT.bin\". It is already the destination of \"{}/d/game.v64\".\n",
                     {{"d/game-OUT.bin", EvenSwapped}, {"d/game.rom", Odd}, {"d/game.v64", Even}}, {{"dl", "d"}}},
        TerminalCase{"SameFileThroughALink", {{"game.v64", Even}, {"x/game.rom", Odd}}, {"-c", "game.v64", "x/game.rom"}, 1, "",
                     "pairvane: Cannot create file \"{}/x/game-OUT.bin\". It is already the destination of \"{}/game.v64\".\n",
                     {{"game-OUT.bin", EvenSwapped}, {"game.v64", Even}, {"x/game.rom", Odd}}, {{"x/game-OUT.bin", "../game-OUT.bin"}}},
        // ".." after a link leaves the folder the link leads to, not the one it is in.
        TerminalCase{"AlikeButElsewhere", {{"x.rom", Even}, {"d/x.rom", Odd}, {"d/sub/keep", Even}}, {"-c", "x.rom", "dl/../x.rom"}, 0,
                     "", "", {{"x.rom", Even}, {"x-OUT.bin", EvenSwapped}, {"d/x.rom", Odd}, {"d/x-OUT.bin", OddSwapped}, {"d/sub/keep", Even}},
                     {{"dl", "d/sub"}}},
        TerminalCase{"DestinationIsALaterSource", {{"game.rom", Even}, {"other.v64", Odd}, {"game-OUT.bin", Odd}},
                     {"-c", "game.rom", "other.v64", "game-OUT.bin"}, 1, "",
                     "pairvane: Cannot create file \"{}/game-OUT.bin\". It is the later source \"{}/game-OUT.bin\".\n"
                     "pairvane: Cannot open file \"{}/game-OUT.bin\". It is the destination of the earlier source \"{}/game.rom\".\n",
                     {{"game-OUT.bin", Odd}, {"game.rom", Even}, {"other-OUT.bin", OddSwapped}, {"other.v64", Odd}}},
        TerminalCase{"DestinationIsALaterSourceThroughALink", {{"d/game.rom", Even}, {"d/game-OUT.bin", Odd}},
                     {"-c", "d/game.rom", "dl/game-OUT.bin"}, 1, "",
                     "pairvane: Cannot create file \"{}/d/game-OUT.bin\". It is the later source \"{}/dl/game-OUT.bin\".\n"
                     "pairvane: Cannot open file \"{}/dl/game-OUT.bin\". It is the destination of the earlier source \"{}/d/game.rom\".\n",
                     {{"d/game-OUT.bin", Odd}, {"d/game.rom", Even}}, {{"dl", "d"}}},
        // Another name of a source's file is that source, whichever name the command gives.
        TerminalCase{"DestinationIsALaterSourceThroughAHardLink", {{"a.rom", Even}, {"b.rom", Odd}}, {"-c", "a.rom", "b.rom"}, 1, "",
                     "pairvane: Cannot create file \"{}/a-OUT.bin\". It is the later source \"{}/b.rom\".\n"
                     "pairvane: Cannot open file \"{}/b.rom\". It is the destination of the earlier source \"{}/a.rom\".\n",
                     {{"a-OUT.bin", Odd}, {"a.rom", Even}, {"b.rom", Odd}}, {}, {{"a-OUT.bin", "b.rom"}}},
        TerminalCase{"DestinationIsAnEarlierSourceThroughAHardLink", {{"a.rom", Even}, {"b.rom", Odd}}, {"-c", "a.rom", "b.rom"}, 1, "",
                     "pairvane: Cannot create file \"{}/b-OUT.bin\". It is the earlier source \"{}/a.rom\".\n",
                     {{"a-OUT.bin", EvenSwapped}, {"a.rom", Even}, {"b-OUT.bin", Even}, {"b.rom", Odd}}, {}, {{"b-OUT.bin", "a.rom"}}},
        TerminalCase{"DestinationIsAnEarlierSource", {{"game-OUT.bin", Odd}, {"game.rom", Even}},
                     {"-c", "game-OUT.bin", "game.rom"}, 1, "",
                     "pairvane: Cannot create file \"{}/game-OUT.bin\". It is the earlier source \"{}/game-OUT.bin\".\n",
                     {{"game-OUT-OUT.bin", OddSwapped}, {"game-OUT.bin", Odd}, {"game.rom", Even}}},
        // Past the limit a write fails with EFBIG, where SIGXFSZ would have ended the program.
        TerminalCase{"PastFileSizeLimit", {{"a.v64", Pattern(4096)}, {"b.v64", Pattern(8192)}}, {"-c", "a.v64", "b.v64"}, 1, "",
                     "pairvane: a.v64: Stream write error: File too large.\npairvane: b.v64: Stream write error: File too large.\n",
                     {{"a.v64", Pattern(4096)}, {"b.v64", Pattern(8192)}}, {}, {}, 1024},
        TerminalCase{"Help", {}, {"--help"}, 0, "*Usage: pairvane [FILE]\n  or:  pairvane --convert [--output DEST] SOURCE...\n", "", {}},
        TerminalCase{"Version", {}, {"--version"}, 0,
                     "pairvane " PAIRVANE_VERSION "\nCopyright (C) 2026 The Pairvane team\n"
                     "License MIT: <https://opensource.org/license/mit>.\n"
                     "This is free software: you are free to change and redistribute it.\n"
                     "There is NO WARRANTY, to the extent permitted by law.\n",
                     "", {}}),
    [](const testing::TestParamInfo<TerminalCase>& info) { return info.param.name; });

}

namespace {

// No limit of the program's own: a length past every 32-bit count converts
// whole. Sparse, into a pipe: nothing of it is held on disk or in memory.
TEST(TerminalLargeFile, SourcePastTwoGiBConvertsWhole)
{
    TempFolder folder;
    // 2^31 + 3 = 2147483651 bytes: past any signed 32-bit length, and odd, so the last byte has no
    // partner and stays last.
    const std::int64_t length = (std::int64_t{1} << 31) + 3;
    WriteSparse(folder / "large.v64", length);
    // Takes in whatever reaches the pipe named "pipe" in the folder; its count, first and last are
    // checked once Finish has been called after the run.
    PipeReader reader(folder / "pipe");

    // -o pipe sends the whole output into the pipe, so no converted copy is kept on disk.
    const ProgramRun run = RunProgram(folder.Path(), {"-c", "-o", "pipe", "large.v64"});
    reader.Finish();

    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(reader.count, length);
    EXPECT_EQ(reader.first, (Bytes{0x0B, 0x0A}));
    EXPECT_EQ(reader.last, (Bytes{0x02, 0x01, 0x03}));
}

// The terminal's start must not pay for the window's libraries.
TEST(TerminalStart, ConvertsWithoutLoadingQt)
{
    TempFolder folder;
    WriteBytes(folder / "game.v64", Even);

    // LD_DEBUG=files makes the dynamic loader write each library it opens to standard error.
    const ProgramRun run = RunProgram(folder.Path(), {"--convert", "game.v64"}, PAIRVANE_BINARY, {"LD_DEBUG=files"});

    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadBytes(folder / "game-OUT.bin"), EvenSwapped);
    // libstdc++ must appear, which proves the trace was written at all, before the absence of
    // libQt6 can mean anything.
    EXPECT_NE(run.err.find("libstdc++"), std::string::npos) << "the loader's trace is missing";
    EXPECT_EQ(run.err.find("libQt6"), std::string::npos) << run.err;
}

TEST(TerminalStart, MissingWindowProgramIsReported)
{
    TempFolder folder;
    // A copy alone in a new folder and made executable, so nothing that lies beside the built
    // program lies beside it.
    const std::string alone = folder / "pairvane";
    WriteBytes(alone, ReadBytes(PAIRVANE_BINARY));
    ASSERT_EQ(::chmod(alone.c_str(), 0700), 0);

    // No arguments asks for the window; the message must start with an absolute path and end with
    // the system's reason.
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
    // When set, a copy of the program is run from another folder instead of the built one.
    bool copy;
    std::vector<std::string> arguments;
    int status;
    // Looked for anywhere in standard error; an empty message matches any output.
    std::string message;
};

void PrintTo(const PlantedCase& planted, std::ostream* out) { *out << planted.name; }

class PlantedLibraries : public testing::TestWithParam<PlantedCase> {};

TEST_P(PlantedLibraries, AreNotLoaded)
{
    TempFolder elsewhere;
    TempFolder start;
    // Content no loader accepts as a library, so loading any planted file would make the run fail.
    const Bytes notLibrary{'n', 'o', 't', ' ', 'E', 'L', 'F'};
    // Planted in the folder the program starts in, under library names and the window module's
    // name.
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
    // The start folder's path must not appear anywhere in the loader's trace, so nothing there was
    // even tried.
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
    // Added after RunProgram's filtered environment, so a case can give a display variable back.
    std::vector<std::string> environment;
    // wayland-0 in the runtime folder as a compositor that has gone leaves it:
    // a socket file that nothing listens on.
    bool staleWaylandSocket = false;
};

void LeaveStaleSocket(const std::string& path)
{
    // Closes the socket on every return, including the early return an ASSERT failure makes; the
    // bound file stays behind, with nothing listening on it.
    struct Socket {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ~Socket()
        {
            if (fd >= 0)
                ::close(fd);
        }
    } bound;
    ASSERT_GE(bound.fd, 0) << std::strerror(errno);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // sun_path must hold the path and its ending NUL, both copied next.
    ASSERT_LT(path.size(), sizeof(address.sun_path));
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(::bind(bound.fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0) << std::strerror(errno);
}

void PrintTo(const NoDisplayCase& noDisplay, std::ostream* out) { *out << noDisplay.name; }

class WindowStart : public testing::TestWithParam<NoDisplayCase> {};

TEST_P(WindowStart, WithoutDisplaySaysSo)
{
    TempFolder folder;
    // The runtime folder is the test's own, so no socket of the running session can be found
    // there.
    std::vector<std::string> environment{"XDG_RUNTIME_DIR=" + folder.Path()};
    for (const std::string& entry : GetParam().environment)
        environment.push_back(entry);
    if (GetParam().staleWaylandSocket) {
        // A fatal failure inside the helper only returns from the helper; this ends the test as
        // well.
        ASSERT_NO_FATAL_FAILURE(LeaveStaleSocket(folder / "wayland-0"));
    }

    const ProgramRun run = RunProgram(folder.Path(), {}, PAIRVANE_BINARY, environment);

    EXPECT_EQ(run.status, 1);
    // The whole message, hint to --convert included, with nothing on standard output.
    EXPECT_EQ(run.err, "pairvane: cannot open the window: no display (use --convert to convert from a terminal)\n");
    EXPECT_EQ(run.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    TerminalStart, WindowStart,
    testing::Values(NoDisplayCase{"None", {}}, NoDisplayCase{"UnreachableX", {"DISPLAY=:987"}},
                    NoDisplayCase{"MissingWaylandSocket", {"WAYLAND_DISPLAY=wayland-0"}},
                    NoDisplayCase{"MissingWaylandSocketAskedFor", {"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=wayland-0"}},
                    NoDisplayCase{"StaleWaylandSocket", {"WAYLAND_DISPLAY=wayland-0"}, true},
                    NoDisplayCase{"StaleWaylandSocketAskedFor", {"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=wayland-0"}, true}),
    [](const testing::TestParamInfo<NoDisplayCase>& info) { return info.param.name; });

}

namespace {

// Where standard output goes when it cannot take what the program writes there.
enum class BrokenOutput { Closed, PipeWithoutReader, FullDevice, HungUpTerminal };

struct BrokenOutputCase {
    const char* name;
    std::vector<std::string> arguments;
    BrokenOutput output;
    int errorNumber;
    Files after;
};

void PrintTo(const BrokenOutputCase& row, std::ostream* out)
{
    *out << '"' << row.name << '"';
}

class BrokenOutputTest : public testing::TestWithParam<BrokenOutputCase> {};

// A descriptor for the broken output, or -1 for none at all.
int OpenBrokenOutput(BrokenOutput output, const TempFolder& folder)
{
    switch (output) {
    case BrokenOutput::Closed:
        return -1;
    // The read end is closed at once, so any write to the other end fails with EPIPE.
    case BrokenOutput::PipeWithoutReader: {
        int ends[2];
        if (::pipe(ends) != 0)
            return -1;
        ::close(ends[0]);
        return ends[1];
    }
    case BrokenOutput::FullDevice:
        // Character device 1,7 is the full device, where every write fails with ENOSPC; making one
        // needs the right to create devices, and failing to make it leads to a skip.
        if (::mknod((folder / "full").c_str(), S_IFCHR | 0600, ::makedev(1, 7)) != 0)
            return -1;
        return ::open((folder / "full").c_str(), O_WRONLY | O_CLOEXEC);
    case BrokenOutput::HungUpTerminal: {
        // A terminal whose other end has gone, as when the connection to it drops.
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0)
            return -1;
        // grantpt and unlockpt must both succeed before ptsname names the terminal end; closing
        // the master afterwards hangs that end up.
        const char* name = ::grantpt(master) == 0 && ::unlockpt(master) == 0 ? ::ptsname(master) : nullptr;
        const int terminal = name == nullptr ? -1 : ::open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC);
        ::close(master);
        return terminal;
    }
    }
    // Reached only for a value outside the enum.
    return -1;
}

TEST_P(BrokenOutputTest, IsAWriteError)
{
    const BrokenOutputCase& row = GetParam();
    TempFolder devices;
    const int output = OpenBrokenOutput(row.output, devices);
    // Only the Closed case wants -1; for any other, -1 means the output could not be made here,
    // and errno still holds the failed call's reason.
    if (row.output != BrokenOutput::Closed && output < 0)
        GTEST_SKIP() << "cannot make the output: " << std::strerror(errno);
    TempFolder folder;
    WriteBytes(folder / "game.v64", Even);

    // Closing 1 after RunProgram's redirection leaves the program with no standard output at all;
    // otherwise dup2 puts the broken output in its place.
    const ProgramRun run = RunProgram(folder.Path(), row.arguments, PAIRVANE_BINARY, {}, [output] {
        if (output < 0)
            ::close(1);
        else
            ::dup2(output, 1);
    });
    // The parent's copy is closed only once the child has ended.
    if (output >= 0)
        ::close(output);

    EXPECT_EQ(run.status, 1);
    // An errorNumber of 0 asks for the message with no reason.
    EXPECT_EQ(run.err, row.errorNumber == 0 ? std::string("pairvane: write error\n")
                                            : std::string("pairvane: write error: ") + std::strerror(row.errorNumber) + "\n");
    // The after map's names, in the map's sorted order, must be all the folder holds: a failed
    // write to standard output still leaves the converted file.
    std::vector<std::string> expectedNames;
    for (const auto& [name, bytes] : row.after) {
        expectedNames.push_back(name);
        EXPECT_EQ(ReadBytes(folder / name), bytes) << name;
    }
    EXPECT_EQ(Names(folder.Path()), expectedNames);
}

INSTANTIATE_TEST_SUITE_P(Outputs, BrokenOutputTest,
    testing::Values(
        BrokenOutputCase{"HelpToClosedOutput", {"--help"}, BrokenOutput::Closed, EBADF, {{"game.v64", Even}}},
        BrokenOutputCase{"VersionToFullDevice", {"--version"}, BrokenOutput::FullDevice, ENOSPC, {{"game.v64", Even}}},
        BrokenOutputCase{"VerboseToClosedOutput", {"-cv", "game.v64"}, BrokenOutput::Closed, EBADF,
                         {{"game-OUT.bin", EvenSwapped}, {"game.v64", Even}}},
        // Killed by SIGPIPE otherwise, with the status 141 that no one documents.
        BrokenOutputCase{"VerboseToPipeWithoutReader", {"-cv", "game.v64"}, BrokenOutput::PipeWithoutReader, EPIPE,
                         {{"game-OUT.bin", EvenSwapped}, {"game.v64", Even}}},
        // A terminal takes each line as it is printed: the line is lost then, and the
        // last flush finds nothing left to fail on and no reason to give.
        BrokenOutputCase{"VerboseToHungUpTerminal", {"-cv", "game.v64"}, BrokenOutput::HungUpTerminal, 0,
                         {{"game-OUT.bin", EvenSwapped}, {"game.v64", Even}}}),
    [](const testing::TestParamInfo<BrokenOutputCase>& info) { return info.param.name; });

}

namespace {

class ShortReportingSource : public testing::TestWithParam<std::size_t> {};

// procfs reports no length for a file full of bytes: it is read to its end
// whatever the length, around every size where the reading might change step.
// The program's own environment is such a file, of a length the test chooses.
TEST_P(ShortReportingSource, IsReadToItsEnd)
{
    TempFolder folder;
    std::vector<std::string> environment;
    Bytes expected;
    // No entry may pass 128 KiB; each is "Xn=" and letters, and ends in a NUL.
    for (std::size_t left = GetParam(), index = 0; left > 0; ++index) {
        // Builds entries that fill exactly GetParam() bytes, NULs included. For 3, "X0=" and its
        // NUL would take 4, so the entry is cut to "X0", 3 bytes with its NUL; for 65535, 65531
        // letters follow "X0=", 65535 with the NUL.
        const std::string name = "X" + std::to_string(index) + "=";
        // letters is what remains after the name and the NUL, capped at 100000; min keeps left -
        // min(...) at 0 instead of wrapping around when fewer bytes remain.
        const std::size_t letters = std::min<std::size_t>(100'000, left - std::min(left, name.size() + 1));
        std::string entry = name + std::string(letters, 'a' + static_cast<char>(index % 26));
        // Only the last entry can need this: when fewer bytes remain than the name and its NUL,
        // the name itself is cut.
        if (entry.size() + 1 > left)
            entry.resize(left - 1);
        left -= entry.size() + 1;
        expected.insert(expected.end(), entry.begin(), entry.end());
        expected.push_back(0);
        environment.push_back(std::move(entry));
    }
    // The expected output is the environment's bytes with each pair swapped, an odd last byte kept
    // in place.
    for (std::size_t i = 0; i + 1 < expected.size(); i += 2)
        std::swap(expected[i], expected[i + 1]);

    // Started directly, not through RunProgram, so the environment holds exactly these entries and
    // none of the test's own; the program then reads them from its own /proc/self/environ.
    const pid_t child = ::fork();
    if (child == 0) {
        std::vector<char*> envp;
        for (std::string& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        const std::string out = folder / "out";
        char* argv[] = {const_cast<char*>(PAIRVANE_BINARY), const_cast<char*>("-c"), const_cast<char*>("-o"),
                        const_cast<char*>(out.c_str()), const_cast<char*>("/proc/self/environ"), nullptr};
        ::execve(argv[0], argv, envp.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);

    // The raw status must be a normal exit with 0; ending by a signal fails as well.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(ReadBytes(folder / "out"), expected);
}

// Each boundary length is tried along with its neighbours one byte on either side.
INSTANTIATE_TEST_SUITE_P(Lengths, ShortReportingSource,
    testing::Values(3, 4, 65'535, 65'536, 65'537, 262'143, 262'144, 262'145, 786'433),
    [](const testing::TestParamInfo<std::size_t>& info) { return std::to_string(info.param); });

}

namespace {

struct ClosedStandardCase {
    const char* name;
    // The standard descriptor closed in the child, or -1 to leave all three open.
    int closed;
    // Made in the folder, as /dev/stdout and /dev/fd are made.
    Links links;
    // Given to -o relative to the folder, through one of the links.
    std::string destination;
};

void PrintTo(const ClosedStandardCase& row, std::ostream* out)
{
    *out << '"' << row.name << '"';
}

class ClosedStandardDescriptor : public testing::TestWithParam<ClosedStandardCase> {};

// Started without one, the program must not open the source in its place, and
// so write over the source through the descriptor's name: that name is a
// closed descriptor's, and nothing is written anywhere. Past the standard
// three, a number the caller gave nothing on is the program's own (3 its
// source, 4 the folder it looks up), refused alike.
TEST_P(ClosedStandardDescriptor, NamedAsDestinationIsABadDescriptor)
{
    const ClosedStandardCase& row = GetParam();
    TempFolder folder;
    const Bytes source{'A', 'B', 'C', 'D', 'E', 'F'};
    WriteBytes(folder / "c.rom", source);
    std::vector<std::string> names{"c.rom"};
    // The links are listed as well, since they and the source are all the folder may hold
    // afterwards.
    for (const auto& [link, target] : row.links) {
        ASSERT_EQ(::symlink(target.c_str(), (folder / link).c_str()), 0);
        names.push_back(link);
    }
    std::sort(names.begin(), names.end());

    // close_range drops everything the test process left open above the standard three, so 3 and 4
    // are free for the program's own use.
    const ProgramRun run = RunProgram(folder.Path(), {"-c", "-o", row.destination, "c.rom"}, PAIRVANE_BINARY, {}, [&row] {
        ::close_range(3, ~0U, 0);
        // Then the chosen standard descriptor is closed; -1 leaves all three open.
        if (row.closed >= 0)
            ::close(row.closed);
    });

    EXPECT_EQ(run.status, 1);
    // With 2 closed the message goes nowhere the run can read; a traced test below checks it.
    if (row.closed != 2) {
        EXPECT_EQ(run.err, "pairvane: Cannot create file \"" + (folder / row.destination) + "\". Bad file descriptor.\n");
    }
    // The source is untouched and nothing was created: the folder holds only c.rom and the links.
    EXPECT_EQ(ReadBytes(folder / "c.rom"), source);
    EXPECT_EQ(Names(folder.Path()), names);
}

INSTANTIATE_TEST_SUITE_P(Descriptors, ClosedStandardDescriptor,
    testing::Values(ClosedStandardCase{"Output", 1, {{"stdout", "/proc/self/fd/1"}}, "stdout"},
                    ClosedStandardCase{"OutputInTheList", 1, {{"fd", "/proc/self/fd"}}, "fd/1"},
                    ClosedStandardCase{"OutputInThisThreadsList", 1, {{"fd", "/proc/thread-self/fd"}}, "fd/1"},
                    ClosedStandardCase{"Input", 0, {{"stdin", "/proc/self/fd/0"}}, "stdin"},
                    ClosedStandardCase{"ErrorOutput", 2, {{"stderr", "/proc/self/fd/2"}}, "stderr"},
                    ClosedStandardCase{"ProgramsOwnSource", -1, {{"fd", "/proc/self/fd"}}, "fd/3"},
                    ClosedStandardCase{"ProgramsOwnFolder", -1, {{"fd", "/proc/self/fd"}}, "fd/4"},
                    ClosedStandardCase{"ProgramsOwnThroughItsProcess", -1, {{"self", "/proc/self"}}, "self/fd/3"},
                    ClosedStandardCase{"ProgramsOwnInThisThreadsList", -1, {{"fd", "/proc/thread-self/fd"}}, "fd/3"}),
    [](const testing::TestParamInfo<ClosedStandardCase>& info) { return info.param.name; });

// An open standard descriptor names its file as before: the stand-ins change nothing else.
TEST(ClosedStandardDescriptor, OpenOutputIsStillWrittenThrough)
{
    TempFolder folder;
    WriteBytes(folder / "c.rom", {'A', 'B', 'C', 'D'});
    // stdout names descriptor 1, which is open on the capture file, while 0 is closed in the
    // child.
    ASSERT_EQ(::symlink("/proc/self/fd/1", (folder / "stdout").c_str()), 0);

    const ProgramRun run = RunProgram(folder.Path(), {"-c", "-o", "stdout", "c.rom"}, PAIRVANE_BINARY, {}, [] { ::close(0); });

    EXPECT_EQ(run.status, 0) << run.err;
    // The swapped bytes of ABCD reach the capture file through the link.
    EXPECT_EQ(run.out, "BADC");
}

// With standard error closed nobody reads the reason, yet it must be the
// right one: the name is a closed descriptor's, not that of the folder that
// stands in for the descriptor. What the program tries to write is traced.
TEST(ClosedStandardDescriptor, ErrorOutputNamedAsDestinationSaysBadDescriptor)
{
    // Each is empty when the program cannot be found, and the test is then skipped.
    const std::string strace = FindProgram("strace");
    const std::string shell = FindProgram("sh");
    if (strace.empty() || shell.empty())
        GTEST_SKIP() << "strace or sh is not installed";
    TempFolder folder;
    const Bytes source{'A', 'B', 'C', 'D'};
    WriteBytes(folder / "c.rom", source);
    ASSERT_EQ(::symlink("/proc/self/fd/2", (folder / "stderr").c_str()), 0);
    // strace follows forks (-f), writes its record to trace, keeps only write calls and shows up
    // to 4096 bytes of each string; sh runs the program as $0 with 2>&-, and the leak checks are
    // turned off.
    const std::string trace = folder / "trace";
    // The shell closes it for the program alone: strace keeps its own.
    const ProgramRun run = RunProgram(folder.Path(),
        {"-f", "-o", trace, "-e", "trace=write", "-s", "4096", shell, "-c",
         std::string("exec \"$0\" -c -o stderr c.rom 2>&-"), PAIRVANE_BINARY},
        strace, {"LSAN_OPTIONS=detect_leaks=0", "ASAN_OPTIONS=detect_leaks=0"});

    ASSERT_EQ(run.status, 1) << run.err;
    const Bytes traced = ReadBytes(trace);
    const std::string calls(traced.begin(), traced.end());
    // In the trace a quote in the written text shows as a backslash followed by a quote, so the
    // expected prefix has one before each quote around the path.
    const std::string written = R"(write(2, "pairvane: Cannot create file \")" + (folder / "stderr") + R"(\". )";
    const std::size_t at = calls.find(written);
    ASSERT_NE(at, std::string::npos) << calls;
    // The reason runs from the end of that prefix to the next plain quote, which closes strace's
    // string, and it must read exactly "Bad file descriptor." with the escaped newline.
    EXPECT_EQ(calls.substr(at + written.size(), calls.find('"', at + written.size()) - at - written.size()),
              R"(Bad file descriptor.\n)") << calls;
    EXPECT_EQ(ReadBytes(folder / "c.rom"), source);
    // The trace file lies in the folder too, beside the source and the link.
    EXPECT_EQ(Names(folder.Path()), (std::vector<std::string>{"c.rom", "stderr", "trace"}));
}

// A file that lost its name shows under /proc as "NAME (deleted)", which is
// only text: a file that now stands at that name is someone else's, and the
// descriptor's file has no name to be replaced under.
TEST(DescriptorAsDestination, FileWithoutNameIsRefusedThoughItsShownNameIsTaken)
{
    TempFolder folder;
    const Bytes source{'A', 'B', 'C', 'D'};
    WriteBytes(folder / "c.rom", source);
    WriteBytes(folder / "all.bin", Odd);
    // Opened by the test, then unlinked: the file lives on with no name, /proc shows its link as
    // ".../all.bin (deleted)", and a different file with other bytes then takes that name.
    const int held = ::open((folder / "all.bin").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::unlink((folder / "all.bin").c_str()), 0);
    WriteBytes(folder / "all.bin (deleted)", Even);
    ASSERT_EQ(::symlink("/proc/self/fd", (folder / "fd").c_str()), 0);

    // dup2 into 9 leaves the new descriptor without O_CLOEXEC, so the program inherits it, while
    // held itself closes on exec.
    const ProgramRun run = RunProgram(folder.Path(), {"-c", "-o", "fd/9", "c.rom"}, PAIRVANE_BINARY, {},
                                      [held] { ::dup2(held, 9); });
    Bytes unnamed(8);
    // Up to 8 bytes of the nameless file, read through the held descriptor; a failed pread leaves
    // it empty instead of resizing by -1.
    unnamed.resize(static_cast<std::size_t>(std::max<ssize_t>(0, ::pread(held, unnamed.data(), unnamed.size(), 0))));
    ::close(held);

    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "pairvane: Cannot create file \"" + (folder / "fd/9") + "\". No such file or directory.\n");
    // Neither the file at the shown name nor the nameless one may be written.
    EXPECT_EQ(ReadBytes(folder / "all.bin (deleted)"), Even);
    EXPECT_EQ(unnamed, Odd);
    EXPECT_EQ(ReadBytes(folder / "c.rom"), source);
    EXPECT_EQ(Names(folder.Path()), (std::vector<std::string>{"all.bin (deleted)", "c.rom", "fd"}));
}

// A descriptor past the standard three that the caller opened on a file
// names that file, replaced under its own name.
TEST(ClosedStandardDescriptor, GivenDescriptorNamesItsFile)
{
    TempFolder folder;
    WriteBytes(folder / "c.rom", {'A', 'B', 'C', 'D'});
    WriteBytes(folder / "given.bin", {'o', 'l', 'd'});
    ASSERT_EQ(::symlink("/proc/self/fd", (folder / "fd").c_str()), 0);
    const std::string given = folder / "given.bin";

    // After close_range the open takes the lowest free descriptor, which is moved to 5, so 5 alone
    // names given.bin; it is opened for appending, yet given.bin must end up replaced, not added
    // to.
    const ProgramRun run = RunProgram(folder.Path(), {"-c", "-o", "fd/5", "c.rom"}, PAIRVANE_BINARY, {}, [&given] {
        ::close_range(3, ~0U, 0);
        const int fd = ::open(given.c_str(), O_WRONLY | O_APPEND);
        ::dup2(fd, 5);
        ::close(fd);
    });

    EXPECT_EQ(run.status, 0) << run.err;
    // The swapped ABCD replaces given.bin's old bytes under the same name.
    EXPECT_EQ(ReadBytes(folder / "given.bin"), (Bytes{'B', 'A', 'D', 'C'}));
    EXPECT_EQ(ReadBytes(folder / "c.rom"), (Bytes{'A', 'B', 'C', 'D'}));
    EXPECT_EQ(Names(folder.Path()), (std::vector<std::string>{"c.rom", "fd", "given.bin"}));
}

}

namespace {

struct SyncOrder {
    const char* name;
    // Makes dest.bin before the run, so the new file has to replace an old one.
    bool destinationExists;
    // Runs the program with /proc hidden.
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
    // Hiding /proc needs root, and a sanitizer build cannot start the program without /proc.
    if (GetParam().withoutProc && ::geteuid() != 0)
        GTEST_SKIP() << "needs root to hide /proc";
#if defined(__SANITIZE_ADDRESS__)
    if (GetParam().withoutProc)
        GTEST_SKIP() << "the sanitizers cannot start a program without /proc";
#endif
    TempFolder folder;
    // 600 KiB of bytes i * 13, taken modulo 256, so the content is not uniform.
    Bytes source(600 * 1024);
    for (std::size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<std::uint8_t>(i * 13);
    WriteBytes(folder / "game.v64", source);
    if (GetParam().destinationExists)
        WriteBytes(folder / "dest.bin", Even);
    const std::string trace = folder / "trace";
    // Traces only the calls that create, write, close, sync, link and rename; -f puts the process
    // number at the start of each line.
    const std::vector<std::string> arguments{"-f", "-o", trace, "-e", "trace=openat,write,close,fsync,fdatasync,linkat,renameat,renameat2",
                                             PAIRVANE_BINARY, "--convert", "-o", "dest.bin", "game.v64"};

    // The result that tells a failure to hide /proc apart from the run's own status.
    constexpr int CannotHideProc = 77;
    // The hiding and the run take place in InChild's process, whose returned status is checked
    // below.
    const int status = InChild([&] {
        if (GetParam().withoutProc && !HideProc())
            return CannotHideProc;
        // LeakSanitizer, in the sanitizer build, cannot run under a tracer.
        return RunProgram(folder.Path(), arguments, strace, {"LSAN_OPTIONS=detect_leaks=0", "ASAN_OPTIONS=detect_leaks=0"}).status;
    });
    if (status == CannotHideProc)
        GTEST_SKIP() << "cannot hide /proc here";
    ASSERT_EQ(status, 0);
    Bytes swapped = source;
    for (std::size_t i = 0; i + 1 < swapped.size(); i += 2)
        std::swap(swapped[i], swapped[i + 1]);
    EXPECT_EQ(ReadBytes(folder / "dest.bin"), swapped);

    // The first openat of an unnamed file (O_TMPFILE) or of a ".pairvane-" name marks the new
    // content; group 2 is its descriptor.
    const std::regex open(R"re(^\d+ +openat\(.*(O_TMPFILE|"\.pairvane-).*\) = (\d+))re");
    const std::regex write(R"re(^\d+ +write\((\d+),)re");
    // A descriptor's number is given again once closed: what comes after is another file's.
    const std::regex close(R"re(^\d+ +close\((\d+)\))re");
    const std::regex sync(R"re(^\d+ +f(?:data)?sync\((\d+)\) += 0)re");
    // An unnamed file is named by linking /proc/self/fd/N into the folder open on the second
    // descriptor.
    const std::regex link(R"re(^\d+ +linkat\(AT_FDCWD, "/proc/self/fd/(\d+)", (\d+), "([^"]*)",[^)]*\) += 0)re");
    // A named temporary is renamed from its ".pairvane-" name; the target folder's descriptor and
    // the new name are captured.
    const std::regex rename(R"re(^\d+ +renameat2?\(\d+, "\.pairvane-[^"]*", (\d+), "([^"]*)"[^)]*\) += 0)re");
    std::ifstream lines(trace);
    std::string content, namingFolder, lastName;
    int index = 0, lastWrite = -1, contentSync = -1, firstNaming = -1, lastNaming = -1, folderSync = -1;
    bool contentClosed = false;
    // index is the trace's line number, so comparing indices compares the order of calls.
    for (std::string line; std::getline(lines, line); ++index) {
        std::smatch match;
        // Only the first such open counts; later writes and syncs are matched against its
        // descriptor number.
        if (content.empty() && std::regex_search(line, match, open)) {
            content = match[2];
        } else if (std::regex_search(line, match, write) && match[1] == content && !contentClosed) {
            lastWrite = index;
        } else if (std::regex_search(line, match, close) && match[1] == content) {
            contentClosed = true;
        } else if (std::regex_search(line, match, sync)) {
            // A sync of the content counts only while it is still open and before any naming.
            if (match[1] == content && !contentClosed && firstNaming < 0)
                contentSync = index;
            // A sync of the folder counts only after a naming, and only for the folder the latest
            // naming used.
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
    // Each comparison also fails when an index it uses stayed -1, as when no folder sync was seen.
    ASSERT_FALSE(content.empty()) << "no new file in the trace";
    EXPECT_EQ(lastName, "dest.bin");
    EXPECT_GE(lastWrite, 0);
    EXPECT_GT(contentSync, lastWrite) << "the content is not synced after its last write";
    EXPECT_GT(firstNaming, contentSync) << "the content is named before it is synced";
    EXPECT_GT(folderSync, lastNaming) << "the folder is not synced after the name is given";
    // No temporary is left: only the destination, the source and the trace.
    EXPECT_EQ(Names(folder.Path()), (std::vector<std::string>{"dest.bin", "game.v64", "trace"}));
}

// NamedOverOld is the case with /proc hidden, where no /proc/self/fd path exists to link an
// unnamed file from.
INSTANTIATE_TEST_SUITE_P(Temporaries, SaveSyncOrder,
    testing::Values(SyncOrder{"UnnamedOverOld", true, false}, SyncOrder{"UnnamedNew", false, false},
                    SyncOrder{"NamedOverOld", true, true}),
    [](const testing::TestParamInfo<SyncOrder>& info) { return info.param.name; });

}

namespace {

// Several sources: every new file written whole before one sync of them all,
// none named before it, each named in the order given, and the folder synced
// after the last name.
TEST(BatchSyncOrder, AllContentOnDiskBeforeAnyTakesItsName)
{
    const std::string strace = FindProgram("strace");
    if (strace.empty())
        GTEST_SKIP() << "strace is not installed";
    TempFolder folder;
    // Lengths of 300 KiB plus 0, 1 and 2, so b's is odd and its last byte stays in place.
    const std::vector<std::string> sources{"a.v64", "b.v64", "c.v64"};
    for (std::size_t i = 0; i < sources.size(); ++i)
        WriteBytes(folder / sources[i], Pattern(300 * 1024 + i));
    // b-OUT.bin exists beforehand, so one destination replaces an old file.
    WriteBytes(folder / "b-OUT.bin", Even);
    const std::string trace = folder / "trace";
    std::vector<std::string> arguments{"-f", "-o", trace, "-e",
                                       "trace=openat,write,close,fsync,fdatasync,syncfs,linkat,renameat,renameat2", PAIRVANE_BINARY,
                                       "--convert"};
    arguments.insert(arguments.end(), sources.begin(), sources.end());

    const ProgramRun run
        = RunProgram(folder.Path(), arguments, strace, {"LSAN_OPTIONS=detect_leaks=0", "ASAN_OPTIONS=detect_leaks=0"});
    ASSERT_EQ(run.status, 0) << run.err;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        Bytes swapped = Pattern(300 * 1024 + i);
        for (std::size_t at = 0; at + 1 < swapped.size(); at += 2)
            std::swap(swapped[at], swapped[at + 1]);
        EXPECT_EQ(ReadBytes(folder / (sources[i].substr(0, 1) + "-OUT.bin")), swapped) << sources[i];
    }

    // Only unnamed files are tracked here, each from its openat until its close.
    const std::regex open(R"re(^\d+ +openat\(.*O_TMPFILE.*\) = (\d+))re");
    const std::regex write(R"re(^\d+ +write\((\d+),)re");
    const std::regex close(R"re(^\d+ +close\((\d+)\))re");
    // syncfs syncs the whole file system at once; the first call is taken as the group sync.
    const std::regex syncfs(R"re(^\d+ +syncfs\((\d+)\) += 0)re");
    const std::regex sync(R"re(^\d+ +f(?:data)?sync\((\d+)\) += 0)re");
    const std::regex link(R"re(^\d+ +linkat\(AT_FDCWD, "/proc/self/fd/(\d+)", (\d+), "([^"]*)",[^)]*\) += 0)re");
    const std::regex rename(R"re(^\d+ +renameat2?\(\d+, "\.pairvane-[^"]*", (\d+), "([^"]*)"[^)]*\) += 0)re");
    std::ifstream lines(trace);
    // The descriptors of the new files while they are open.
    std::set<std::string> contents;
    // contentSyncs counts fsync or fdatasync calls on a new file while it is open; there must be
    // none.
    int index = 0, lastWrite = -1, groupSync = -1, firstNaming = -1, lastNaming = -1, folderSync = -1, contentSyncs = 0;
    // Each file holds the folder open on its own descriptor.
    std::set<std::string> namingFolders;
    std::vector<std::string> named;
    for (std::string line; std::getline(lines, line); ++index) {
        std::smatch match;
        if (std::regex_search(line, match, open)) {
            contents.insert(match[1]);
        } else if (std::regex_search(line, match, write) && contents.count(match[1]) != 0) {
            lastWrite = index;
        } else if (std::regex_search(line, match, close)) {
            contents.erase(match[1]);
        } else if (std::regex_search(line, match, syncfs)) {
            groupSync = groupSync < 0 ? index : groupSync;
        } else if (std::regex_search(line, match, sync)) {
            contentSyncs += contents.count(match[1]) != 0 ? 1 : 0;
            // folderSync ends at the latest sync of any folder a naming used, once a naming has
            // happened.
            if (namingFolders.count(match[1]) != 0 && lastNaming >= 0)
                folderSync = index;
        } else if (std::regex_search(line, match, link) || std::regex_search(line, match, rename)) {
            // In both patterns the name is the last group and the folder the one before it: linkat
            // captures descriptor, folder and name, renameat folder and name.
            const std::string name = match[match.size() - 1];
            // A ".pairvane-" name is an intermediate step, not a destination, so it is left out of
            // the order.
            if (name.rfind(".pairvane-", 0) == 0)
                continue;
            firstNaming = firstNaming < 0 ? index : firstNaming;
            lastNaming = index;
            namingFolders.insert(match[match.size() - 2]);
            named.push_back(name);
        }
    }
    EXPECT_GE(lastWrite, 0) << "no new file written in the trace";
    EXPECT_GT(groupSync, lastWrite) << "the group is not synced after the last write";
    EXPECT_EQ(contentSyncs, 0) << "each file synced on its own";
    EXPECT_GT(firstNaming, groupSync) << "a file is named before its content is on disk";
    // The destinations are named in the order the sources were given.
    EXPECT_EQ(named, (std::vector<std::string>{"a-OUT.bin", "b-OUT.bin", "c-OUT.bin"}));
    EXPECT_GT(folderSync, lastNaming) << "the folder is not synced after the last name is given";
}

}
