#include "MemoryStream.h"
#include "StreamErrors.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

Bytes ReadAll(TMemoryStream& stream)
{
    Bytes bytes;
    std::uint8_t byte = 0;
    while (stream.Read(&byte, 1) == 1)
        bytes.push_back(byte);
    return bytes;
}

TEST(MemoryStreamLoad, ReadsWholeFileFromTheStart)
{
    TempFolder folder;
    const Bytes content = Pattern(100'003);
    WriteBytes(folder / "source.rom", content);

    TMemoryStream stream;
    stream.LoadFromFile(folder / "source.rom");

    EXPECT_EQ(stream.Size(), static_cast<std::int64_t>(content.size()));
    EXPECT_EQ(ReadAll(stream), content);
}

TEST(MemoryStreamLoad, ReplacesEarlierContent)
{
    TempFolder folder;
    WriteBytes(folder / "small", {9, 8});
    TMemoryStream stream;
    const Bytes earlier = Pattern(10);
    stream.Write(earlier.data(), 10);

    stream.LoadFromFile(folder / "small");

    EXPECT_EQ(ReadAll(stream), (Bytes{9, 8}));
}

TEST(MemoryStreamLoad, EmptyFileGivesEmptyBuffer)
{
    TempFolder folder;
    WriteBytes(folder / "empty", {});
    TMemoryStream stream;
    stream.LoadFromFile(folder / "empty");
    EXPECT_EQ(stream.Size(), 0);
}

TEST(MemoryStreamLoad, MissingFileNamesItsFullPath)
{
    TempFolder folder;
    TMemoryStream stream;
    EXPECT_THROW(stream.LoadFromFile(folder / "nope.rom"), EFOpenError);
    EXPECT_EQ(ErrorMessage([&] { stream.LoadFromFile(folder / "nope.rom"); }),
              "Cannot open file \"" + folder.Path() + "/nope.rom\". No such file or directory");
}

TEST(MemoryStreamLoad, RelativePathIsExpandedAgainstCurrentFolder)
{
    TempFolder folder;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.Path());
    TMemoryStream stream;
    const std::string message = ErrorMessage([&] { stream.LoadFromFile("./roms/../nope.rom"); });
    std::filesystem::current_path(previous);

    EXPECT_EQ(message, "Cannot open file \"" + folder.Path() + "/nope.rom\". No such file or directory");
}

TEST(MemoryStreamLoad, FolderIsNoFile)
{
    TempFolder folder;
    TMemoryStream stream;
    EXPECT_THROW(stream.LoadFromFile(folder.Path()), EFOpenError);
    EXPECT_EQ(ErrorMessage([&] { stream.LoadFromFile(folder.Path()); }),
              "Cannot open file \"" + folder.Path() + "\". Is a directory");
}

class MemoryStreamTooLarge : public testing::TestWithParam<off_t> {};

// Sparse files: the length is real, the disk holds nothing, and a loader that
// tried to read them would take seconds where the check takes none.
TEST_P(MemoryStreamTooLarge, FailsBeforeReading)
{
    TempFolder folder;
    const std::string path = folder / "huge.rom";
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, GetParam()), 0);
        ::close(fd);
    }
    TMemoryStream stream;
    try {
        stream.LoadFromFile(path);
        FAIL() << "a file of " << GetParam() << " bytes loaded";
    } catch (const EStreamError& error) {
        EXPECT_STREQ(error.what(), "Out of memory while expanding memory stream");
    }
    EXPECT_EQ(stream.Size(), 0);
}

INSTANTIATE_TEST_SUITE_P(Lengths, MemoryStreamTooLarge,
    testing::Values(off_t{1} << 31, (off_t{1} << 32) - 1, off_t{1} << 32, (off_t{1} << 32) + 2));

// Files under /sys claim a length of a page and yield a few bytes.
TEST(MemoryStreamLoad, FileShorterThanItsLengthIsReadError)
{
    const std::string path = "/sys/kernel/mm/transparent_hugepage/enabled";
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || info.st_size < 256)
        GTEST_SKIP() << "no file here reports more bytes than it yields";
    TMemoryStream stream;
    EXPECT_THROW(stream.LoadFromFile(path), EReadError);
    EXPECT_EQ(ErrorMessage([&] { stream.LoadFromFile(path); }), "Stream read error");
}

TEST(MemoryStreamReadWrite, ReadAtEndLeavesHolderUntouched)
{
    TMemoryStream stream;
    std::uint8_t holder = 0x5A;
    EXPECT_EQ(stream.Read(&holder, 1), 0);
    EXPECT_EQ(holder, 0x5A);
}

TEST(MemoryStreamReadWrite, WritesAppendOneByteAtATime)
{
    TMemoryStream stream;
    const Bytes content = Pattern(300'001);
    for (std::uint8_t byte : content)
        ASSERT_EQ(stream.Write(&byte, 1), 1);
    EXPECT_EQ(stream.Size(), static_cast<std::int64_t>(content.size()));

    TempFolder folder;
    stream.SaveToFile(folder / "out");
    EXPECT_EQ(ReadBytes(folder / "out"), content);
}

TEST(MemoryStreamReadWrite, CapacityPastTheCountIsOutOfMemory)
{
    TMemoryStream stream;
    try {
        stream.Reserve(TMemoryStream::MaxSize + 1);
        FAIL() << "reserved past the 32-bit count";
    } catch (const EStreamError& error) {
        EXPECT_STREQ(error.what(), "Out of memory while expanding memory stream");
    }
}

// In a child limited to 256 MiB of address space: growing past it must raise
// the stream's own error, not std::bad_alloc and not a crash.
TEST(MemoryStreamReadWrite, GrowthBeyondAvailableMemoryIsStreamError)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves";
#endif
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit limit{256u << 20, 256u << 20};
        ::setrlimit(RLIMIT_AS, &limit);
        TMemoryStream stream;
        const Bytes chunk(1 << 20, 0xAB);
        try {
            for (int i = 0; i < 2048; ++i)
                stream.Write(chunk.data(), static_cast<std::int32_t>(chunk.size()));
        } catch (const EStreamError& error) {
            ::_exit(std::string(error.what()) == "Out of memory while expanding memory stream" ? 0 : 2);
        } catch (...) {
            ::_exit(3);
        }
        ::_exit(4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: other message, 3: other exception, 4: no failure";
}

}
