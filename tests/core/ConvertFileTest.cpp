#include "ConversionTestSupport.h"
#include "ConvertFile.h"
#include "PosixPipeReader.h"
#include "StreamErrors.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sched.h>
#include <sys/mount.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// What another program may do to a source while it is converted.
struct SourceChange {
    const char* name;
    std::function<void(const std::string& source)> change;
};

void PrintTo(const SourceChange& row, std::ostream* out)
{
    *out << row.name;
}

void WriteAt(const std::string& path, const Bytes& bytes, off_t at)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::pwrite(fd, bytes.data(), bytes.size(), at), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

// Until the file system's clock has moved on from the source's time: the
// program tells a change by the time it leaves, which a change in the same
// tick as the last one before the run leaves as it was.
void AfterTheClockMoves(const std::string& source)
{
    struct stat before {};
    ASSERT_EQ(::stat(source.c_str(), &before), 0);
    const std::string probe = source + ".clock";
    for (struct stat now {};;) {
        WriteBytes(probe, {});
        ASSERT_EQ(::stat(probe.c_str(), &now), 0);
        if (now.st_mtim.tv_sec != before.st_mtim.tv_sec || now.st_mtim.tv_nsec != before.st_mtim.tv_nsec)
            break;
    }
    ::unlink(probe.c_str());
}

// The result would match no version of the source: it is refused, and the old destination stays.
class SourceChangedDuringTheRun : public testing::TestWithParam<SourceChange> {};

TEST_P(SourceChangedDuringTheRun, FailsAndKeepsTheOldDestination)
{
    TempFolder folder;
    const std::string source = folder / "in";
    WriteBytes(source, Pattern(3 * Chunk));
    const Bytes old = Pattern(10);
    WriteBytes(folder / "out", old);
    TestPump pump([&] {
        if (pump.calls == 1) {
            AfterTheClockMoves(source);
            GetParam().change(source);
        }
    });

    EXPECT_EQ(ErrorMessage([&] { ConvertFile(source, folder / "out", pump); }),
              "Stream read error: the source changed while it was read");
    EXPECT_EQ(ReadBytes(folder / "out"), old);
    EXPECT_EQ(Names(folder.Path()), (std::vector<std::string>{"in", "out"}));
}

INSTANTIATE_TEST_SUITE_P(Changes, SourceChangedDuringTheRun,
    testing::Values(
        SourceChange{"Shrinks", [](const std::string& source) { ASSERT_EQ(::truncate(source.c_str(), Chunk + 1), 0); }},
        SourceChange{"Grows", [](const std::string& source) { WriteBytes(source, Pattern(4 * Chunk + 3)); }},
        // As cp does: cut to nothing, then written again at the same length.
        SourceChange{"RewrittenAtTheSameLength",
                     [](const std::string& source) {
                         Bytes other = Pattern(3 * Chunk);
                         std::reverse(other.begin(), other.end());
                         WriteBytes(source, other);
                     }},
        SourceChange{"CutAndGrownBackPastItsLength",
                     [](const std::string& source) {
                         ASSERT_EQ(::truncate(source.c_str(), Chunk / 2), 0);
                         ASSERT_EQ(::truncate(source.c_str(), 4 * Chunk), 0);
                     }},
        SourceChange{"WrittenWhereNotYetRead", [](const std::string& source) { WriteAt(source, {9, 9, 9}, 2 * Chunk); }},
        SourceChange{"WrittenWhereAlreadyRead", [](const std::string& source) { WriteAt(source, {9, 9, 9}, 0); }}),
    [](const testing::TestParamInfo<SourceChange>& info) { return info.param.name; });

// Another program's read, and a change of its rights, change nothing of its content.
TEST(ConvertFile, SourceReadOrChmodedMeanwhileConverts)
{
    TempFolder folder;
    const Bytes content = Pattern(3 * Chunk + 1);
    WriteBytes(folder / "in", content);
    TestPump pump([&] {
        ReadBytes(folder / "in");
        ::chmod((folder / "in").c_str(), 0640);
    });

    EXPECT_EQ(ErrorMessage([&] { ConvertFile(folder / "in", folder / "out", pump); }), "no error");
    EXPECT_EQ(ReadBytes(folder / "out"), Swapped(content));
}

// What another program may do to the destination's name while the new content is written.
struct DestinationChange {
    const char* name;
    bool existedBefore;
    std::function<void(const TempFolder& folder)> change;
    // Whether the conversion's result takes the name.
    bool written;
    // What the name holds afterwards where it does not.
    Bytes kept = {7, 7, 7};
};

void PrintTo(const DestinationChange& row, std::ostream* out)
{
    *out << row.name;
}

class DestinationChangedDuringTheRun : public testing::TestWithParam<DestinationChange> {};

// Nothing is there to protect where the old file went away; whatever took its
// place, or the place of nothing, and whatever was written into it, is another
// program's and is left alone.
TEST_P(DestinationChangedDuringTheRun, WritesOnlyWhereNothingNewIsLost)
{
    const DestinationChange& row = GetParam();
    TempFolder folder;
    const Bytes content = Pattern(3 * Chunk);
    WriteBytes(folder / "in", content);
    if (row.existedBefore)
        WriteBytes(folder / "out", Pattern(10));
    TestPump pump([&] {
        if (pump.calls == 1)
            row.change(folder);
    });
    struct stat before {};
    const bool hadBefore = ::lstat((folder / "out").c_str(), &before) == 0;

    const std::string message = ErrorMessage([&] { ConvertFile(folder / "in", folder / "out", pump); });

    EXPECT_EQ(hadBefore, row.existedBefore);
    if (row.written) {
        EXPECT_EQ(message, "no error");
        EXPECT_EQ(ReadBytes(folder / "out"), Swapped(content));
        EXPECT_EQ(Names(folder.Path()), (std::vector<std::string>{"in", "out"}));
        return;
    }
    EXPECT_EQ(message, "Cannot create file \"" + (folder / "out") + "\". The destination changed during the conversion");
    std::error_code error;
    if (fs::is_symlink(folder / "out"))
        EXPECT_EQ(fs::read_symlink(folder / "out", error), "elsewhere") << "the link is kept";
    else
        EXPECT_EQ(ReadBytes(folder / "out"), row.kept) << "the other program's content is kept";
    EXPECT_FALSE(fs::exists(folder / "elsewhere")) << "the link is not followed";
    EXPECT_EQ(Names(folder.Path()).size(), 2u) << "nothing is left beside them";
}

INSTANTIATE_TEST_SUITE_P(Changes, DestinationChangedDuringTheRun,
    testing::Values(
        DestinationChange{"Removed", true, [](const TempFolder& folder) { ::unlink((folder / "out").c_str()); }, true},
        DestinationChange{"ReplacedByAnotherFile", true,
                          [](const TempFolder& folder) {
                              WriteBytes(folder / "other", {7, 7, 7});
                              ::rename((folder / "other").c_str(), (folder / "out").c_str());
                          },
                          false},
        DestinationChange{"ReplacedByALink", true,
                          [](const TempFolder& folder) {
                              ::unlink((folder / "out").c_str());
                              ::symlink("elsewhere", (folder / "out").c_str());
                          },
                          false},
        // As an editor saves in place, or a log grows.
        DestinationChange{"RewrittenInPlace", true, [](const TempFolder& folder) { WriteBytes(folder / "out", {7, 7, 7}); }, false},
        DestinationChange{"AppendedTo", true,
                          [](const TempFolder& folder) {
                              std::ofstream(folder / "out", std::ios::binary | std::ios::app) << "\7\7\7";
                          },
                          false, Bytes{0, 7, 14, 21, 28, 35, 42, 49, 56, 63, 7, 7, 7}},
        DestinationChange{"WrittenAtTheSameLength", true,
                          [](const TempFolder& folder) {
                              AfterTheClockMoves(folder / "out");
                              WriteAt(folder / "out", {7, 7, 7}, 0);
                          },
                          false, Bytes{7, 7, 7, 21, 28, 35, 42, 49, 56, 63}},
        DestinationChange{"MadeWhereThereWasNone", false,
                          [](const TempFolder& folder) { WriteBytes(folder / "out", {7, 7, 7}); }, false},
        DestinationChange{"LinkMadeWhereThereWasNone", false,
                          [](const TempFolder& folder) { ::symlink("elsewhere", (folder / "out").c_str()); }, false}),
    [](const testing::TestParamInfo<DestinationChange>& info) { return info.param.name; });

// The path the user gave no longer leads to the folder the new file is in: it
// is not put where no one asked for it, and the moved folder keeps what it had.
class DestinationFolderMoved : public testing::TestWithParam<bool> {};

TEST_P(DestinationFolderMoved, IsRefusedAndLeavesBothFoldersAlone)
{
    const bool existed = GetParam();
    TempFolder folder;
    WriteBytes(folder / "in", Pattern(3 * Chunk));
    fs::create_directory(folder / "roms");
    if (existed)
        WriteBytes(folder / "roms/out", Pattern(10));
    TestPump pump([&] {
        if (pump.calls != 1)
            return;
        fs::rename(folder / "roms", folder / "roms.old");
        fs::create_directory(folder / "roms");
    });

    const std::string message = ErrorMessage([&] { ConvertFile(folder / "in", folder / "roms/out", pump); });

    EXPECT_EQ(message, "Cannot create file \"" + (folder / "roms/out") + "\". The destination changed during the conversion");
    EXPECT_TRUE(Names(folder / "roms").empty());
    EXPECT_EQ(Names(folder / "roms.old"), existed ? std::vector<std::string>{"out"} : std::vector<std::string>{});
    if (existed) {
        EXPECT_EQ(ReadBytes(folder / "roms.old/out"), Pattern(10));
    }
}

INSTANTIATE_TEST_SUITE_P(Destinations, DestinationFolderMoved, testing::Values(true, false),
    [](const testing::TestParamInfo<bool>& info) { return info.param ? "Existing" : "New"; });

// In place the destination is the source: a change to it is the source's, told as such.
TEST(ConvertFile, InPlaceChangeIsTheSourcesChange)
{
    TempFolder folder;
    WriteBytes(folder / "game.rom", Pattern(3 * Chunk));
    TestPump pump([&] {
        if (pump.calls == 1)
            WriteBytes(folder / "game.rom", Pattern(3 * Chunk + 2));
    });

    EXPECT_EQ(ErrorMessage([&] { ConvertFile(folder / "game.rom", folder / "game.rom", pump); }),
              "Stream read error: the source changed while it was read");
    EXPECT_EQ(ReadBytes(folder / "game.rom"), Pattern(3 * Chunk + 2));
    EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"game.rom"});
}

// Letting go of a replaced file frees its storage, which on tmpfs takes tens
// of milliseconds per 256 MiB: the pump goes on being called meanwhile, after
// the new file has the name. On a tmpfs of the test's own.
TEST(ConvertFile, PumpIsCalledWhileTheOldContentIsReleased)
{
    if (!IsRoot())
        GTEST_SKIP() << "needs root to mount a tmpfs";
    TempFolder folder;
    const std::string memory = folder / "memory";
    fs::create_directory(memory);
    constexpr int CannotMount = 77;
    const int result = InChild([&] {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount("none", memory.c_str(), "tmpfs", 0, "size=1200m") != 0)
            return CannotMount;
        const std::string old = memory + "/out";
        const int fd = ::open(old.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0 || ::posix_fallocate(fd, 0, off_t{1} << 30) != 0)
            return CannotMount;
        ::close(fd);
        struct stat replaced {};
        ::stat(old.c_str(), &replaced);
        WriteBytes(memory + "/in", Pattern(10));
        int callsAfterTheRename = 0;
        TestPump pump([&] {
            struct stat now {};
            if (::stat(old.c_str(), &now) == 0 && now.st_ino != replaced.st_ino)
                ++callsAfterTheRename;
        });
        ConvertFile(memory + "/in", old, pump);
        return ReadBytes(old) == Swapped(Pattern(10)) && callsAfterTheRename > 0 ? 0 : 1;
    });
    if (result == CannotMount)
        GTEST_SKIP() << "cannot mount a tmpfs of 1 GiB here";
    EXPECT_EQ(result, 0) << "the pump was not called once the new file had the name";
}

// Past every 32-bit count, signed or not: a count that wraps loses the end or
// refuses the file. Sparse, into a pipe: nothing of it is held on disk or in memory.
TEST(ConvertFile, SourcePastTwoGiBIsConvertedWhole)
{
    TempFolder folder;
    const std::int64_t length = (std::int64_t{1} << 31) + 3;
    WriteSparse(folder / "large.rom", length);
    PipeReader reader(folder / "pipe");

    const std::string message = ErrorMessage([&] { ConvertFile(folder / "large.rom", folder / "pipe"); });
    reader.Finish();

    EXPECT_EQ(message, "no error");
    EXPECT_EQ(reader.count, length);
    EXPECT_EQ(reader.first, (Bytes{0x0B, 0x0A})) << "the first pair swapped";
    EXPECT_EQ(reader.last, (Bytes{0x02, 0x01, 0x03})) << "the last pair swapped, the lone last byte kept";
}

// A pipe keeps what it was given: a source that fails must fail before the first byte goes.
TEST(ConvertFile, SourceFailingGivesPipeNothing)
{
    TempFolder folder;
    WriteBytes(folder / "in", Pattern(3 * Chunk));
    PipeReader reader(folder / "pipe");
    TestPump pump([&] { ::truncate((folder / "in").c_str(), Chunk); });

    const std::string message = ErrorMessage([&] { ConvertFile(folder / "in", folder / "pipe", pump); });
    reader.Finish();

    EXPECT_EQ(message, "Stream read error: the source changed while it was read");
    EXPECT_EQ(reader.count, 0);
}

// A reader that never reads must not hold the window for good: its pump may give the wait up.
TEST(ConvertFile, StalledPipeIsGivenUpWhenThePumpSays)
{
    TempFolder folder;
    WriteBytes(folder / "in", Pattern(4 * Chunk));
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    const int idleReader = ::open((folder / "pipe").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(idleReader, 0);
    GivingUpPump pump;

    const int result = InChild([&] {
        ::alarm(10);
        const std::string message = ErrorMessage([&] { ConvertFile(folder / "in", folder / "pipe", pump); });
        return message == "Stream write error" && pump.waits == 3 ? 0 : 1;
    });
    ::close(idleReader);

    EXPECT_EQ(result, 0) << "1: another message or count, -14: it hung";
}

}
