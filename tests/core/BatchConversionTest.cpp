// The terminal's batch: each file as ConvertFile would convert it, the results
// put in place a group at a time, a failure costing its own file alone, and a
// kill in the middle of a group leaving every old file whole.
#include "BatchConversion.h"
#include "BeforeNaming.h"
#include "ConversionTestSupport.h"
#include "FileReplacement.h"
#include "StreamErrors.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string Outcome(const std::exception_ptr& failure)
{
    if (!failure)
        return "done";
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return error.what();
    }
}

// More than one group, over old files and into new names, with failures of every
// stage among them: each told in the order given, each file as converted alone.
TEST(BatchConversion, EveryFileConvertedAndToldInOrder)
{
    TempFolder folder;
    constexpr int Files = 150;
    std::vector<std::string> expected;
    std::vector<std::string> told;
    {
        TBatchConversion batch;
        for (int i = 0; i < Files; ++i) {
            const std::string name = std::to_string(i);
            WriteBytes(folder / ("in" + name), Pattern(static_cast<std::size_t>(i * 997 + 1)));
            if (i % 2 == 0)
                WriteBytes(folder / ("out" + name), Pattern(5000));
            std::string source = folder / ("in" + name);
            std::string destination = folder / ("out" + name);
            if (i % 50 == 7) {
                source = folder / "missing";
                expected.push_back("Cannot open file \"" + source + "\". No such file or directory");
            } else if (i % 50 == 20) {
                destination = folder / "no-folder/out";
                expected.push_back("Cannot create file \"" + destination + "\". No such file or directory");
            } else {
                expected.push_back("done");
            }
            batch.Convert(source, destination, [&told](const std::exception_ptr& failure) { told.push_back(Outcome(failure)); });
        }
        batch.Finish();
    }
    EXPECT_EQ(told, expected);
    for (int i = 0; i < Files; ++i) {
        const std::string name = std::to_string(i);
        if (expected[static_cast<std::size_t>(i)] == "done") {
            EXPECT_EQ(ReadBytes(folder / ("out" + name)), Swapped(Pattern(static_cast<std::size_t>(i * 997 + 1)))) << name;
        } else if (i % 2 == 0) {
            EXPECT_EQ(ReadBytes(folder / ("out" + name)), Pattern(5000)) << name << " kept its old content";
        }
    }
}

// A file whose name another program took while its group waited is refused
// alone: those before and after it are put in place.
TEST(BatchConversion, DestinationChangedWhileWaitingCostsNoOther)
{
    TempFolder folder;
    std::vector<std::string> told;
    TBatchConversion batch;
    for (const char* name : {"a", "b", "c"}) {
        WriteBytes(folder / (std::string("in-") + name), Pattern(3 * Chunk + 1));
        WriteBytes(folder / name, Pattern(10));
        batch.Convert(folder / (std::string("in-") + name), folder / name,
                      [&told](const std::exception_ptr& failure) { told.push_back(Outcome(failure)); });
    }
    ASSERT_TRUE(told.empty()) << "put in place before the group was finished";
    ASSERT_EQ(::unlink((folder / "b").c_str()), 0);
    WriteBytes(folder / "b", Pattern(20));

    batch.Finish();

    EXPECT_EQ(told, (std::vector<std::string>{"done", "Cannot create file \"" + (folder / "b") + "\". " + DestinationChanged, "done"}));
    EXPECT_EQ(ReadBytes(folder / "a"), Swapped(Pattern(3 * Chunk + 1)));
    EXPECT_EQ(ReadBytes(folder / "b"), Pattern(20)) << "the other program's file stays";
    EXPECT_EQ(ReadBytes(folder / "c"), Swapped(Pattern(3 * Chunk + 1)));
    EXPECT_EQ(Names(folder.Path()), (std::vector<std::string>{"a", "b", "c", "in-a", "in-b", "in-c"}));
}

// What another program does to the folder of a group's destinations a, b and
// c (folder/roms), and when: after a is converted, or as a is being named.
struct FolderChange {
    const char* name;
    // Whether a, b and c were there before; a folder is removed only empty.
    bool oldFiles;
    bool betweenConversions;
    std::function<void(const TempFolder& folder)> change;
    // Which take their new content, and which of those the folder the path leads to afterwards holds.
    std::vector<bool> placed;
    std::vector<std::string> inRoms;
    // Where the old folder is afterwards, if anywhere, with a, b and c in it.
    const char* moved;
};

void PrintTo(const FolderChange& row, std::ostream* out)
{
    *out << row.name;
}

void MoveAway(const TempFolder& folder)
{
    fs::rename(folder / "roms", folder / "roms.old");
    fs::create_directory(folder / "roms");
}

class BatchFolderChanged : public testing::TestWithParam<FolderChange> {};

// A group's files share the folder found for the first of them, and each is
// checked against the path afresh as it is named: a folder moved away is
// refused for every file written into it, whenever it was converted.
TEST_P(BatchFolderChanged, NoFileGoesWhereThePathNoLongerLeads)
{
    const FolderChange& row = GetParam();
    TempFolder folder;
    fs::create_directory(folder / "roms");
    const std::vector<std::string> names{"a", "b", "c"};
    for (const std::string& name : names) {
        WriteBytes(folder / ("in-" + name), Pattern(2 * Chunk + 1));
        if (row.oldFiles)
            WriteBytes(folder / ("roms/" + name), Pattern(10));
    }
    std::vector<std::string> told;
    {
        TBatchConversion batch;
        if (!row.betweenConversions)
            BeforeNaming("a", [&] { row.change(folder); });
        for (const std::string& name : names) {
            batch.Convert(folder / ("in-" + name), folder / ("roms/" + name),
                          [&told](const std::exception_ptr& failure) { told.push_back(Outcome(failure)); });
            if (row.betweenConversions && name == "a")
                row.change(folder);
        }
        batch.Finish();
    }

    std::vector<std::string> expected;
    for (std::size_t i = 0; i < names.size(); ++i)
        expected.push_back(row.placed[i] ? "done"
                                         : "Cannot create file \"" + (folder / ("roms/" + names[i])) + "\". " + DestinationChanged);
    EXPECT_EQ(told, expected);
    EXPECT_EQ(Names(folder / "roms"), row.inRoms) << "nothing else is put where the path leads now";
    for (const std::string& name : row.inRoms)
        EXPECT_EQ(ReadBytes(folder / ("roms/" + name)), Swapped(Pattern(2 * Chunk + 1))) << name;
    if (row.moved) {
        EXPECT_EQ(Names(folder / row.moved), names);
        for (std::size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(ReadBytes(folder / (std::string(row.moved) + "/" + names[i])),
                      row.placed[i] ? Swapped(Pattern(2 * Chunk + 1)) : Pattern(10))
                << names[i];
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, BatchFolderChanged,
    testing::Values(
        FolderChange{"MovedAwayBetweenConversions", true, true, MoveAway, {false, false, false}, {}, "roms.old"},
        // The files after it go into the new folder, as they would have had their own walk.
        FolderChange{"RemovedAndMadeAnewBetweenConversions", false, true,
                     [](const TempFolder& folder) {
                         fs::remove(folder / "roms");
                         fs::create_directory(folder / "roms");
                     },
                     {false, true, true}, {"b", "c"}, nullptr},
        // a was checked an instant before, as a single save can be; the rest are checked after.
        FolderChange{"MovedAwayAsTheGroupIsNamed", true, false, MoveAway, {true, false, false}, {}, "roms.old"}),
    [](const testing::TestParamInfo<FolderChange>& info) { return info.param.name; });

// The child converts a group and stops before it is put in place; the test
// kills it there. Nothing of the new content may show, nothing be left.
TEST(BatchConversion, KillInTheMiddleOfAGroupLeavesEveryOldFileWhole)
{
    TempFolder folder;
    const std::vector<std::string> names{"a", "b", "c"};
    for (const std::string& name : names) {
        WriteBytes(folder / ("in-" + name), Pattern(2 * Chunk));
        WriteBytes(folder / name, Pattern(100));
    }
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        TBatchConversion batch;
        for (const std::string& name : names)
            batch.Convert(folder / ("in-" + name), folder / name, [](const std::exception_ptr&) { ::_exit(2); });
        const char converted = 1;
        static_cast<void>(::write(ready[1], &converted, 1));
        ::pause();
        ::_exit(3);
    }
    ::close(ready[1]);
    char converted = 0;
    const bool stopped = ::read(ready[0], &converted, 1) == 1;
    ::close(ready[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);

    ASSERT_TRUE(stopped) << "the child ended before its group was converted, status " << status;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    for (const std::string& name : names)
        EXPECT_EQ(ReadBytes(folder / name), Pattern(100)) << name;
    EXPECT_EQ(Names(folder.Path()), (std::vector<std::string>{"a", "b", "c", "in-a", "in-b", "in-c"}));
}

}
