/*
 * Checks TMemoryStream's loading, reading, writing and size limits. LoadFromFile must replace the
 * buffer with a whole file and read from its start, or throw EFOpenError or EReadError whose text
 * names the full path and the system's reason. It must refuse pipes, character devices and sockets
 * at once, and refuse lengths past MaxSize before reading. Read and Write move one position
 * through the buffer. Tests that could hang, take gigabytes or change process limits run in a
 * child through InChild or fork, so an alarm, an rlimit or a 2 GiB buffer stays out of the rest of
 * the run.
 */
#include "FileDescriptor.h"
#include "MemoryStream.h"
#include "StreamErrors.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Collects from the current position to the end by reading single bytes until Read returns
// anything but 1. It therefore shows where LoadFromFile leaves the position as well as what it
// loaded.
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
    // 100'003 is odd, so no power-of-two block size divides it and a final partial block must be
    // kept.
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
    // After this write the buffer holds ten bytes and the position is 10. ReadAll then seeing
    // exactly {9, 8} shows the load both drops the old bytes and rewinds.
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
    // The same stream is loaded again after a failed load, this time to check the message text
    // rather than the exception type.
    EXPECT_EQ(ErrorMessage([&] { stream.LoadFromFile(folder / "nope.rom"); }),
              "Cannot open file \"" + folder.Path() + "/nope.rom\". No such file or directory");
}

TEST(MemoryStreamLoad, RelativePathIsExpandedAgainstCurrentFolder)
{
    TempFolder folder;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.Path());
    TMemoryStream stream;
    // No "roms" folder exists here, yet the expected message names folder/nope.rom, so the ".."
    // must be resolved without asking the file system.
    const std::string message = ErrorMessage([&] { stream.LoadFromFile("./roms/../nope.rom"); });
    // The working folder is restored before any check, so a failed expectation cannot leave later
    // tests running inside the deleted temporary folder.
    std::filesystem::current_path(previous);

    EXPECT_EQ(message, "Cannot open file \"" + folder.Path() + "/nope.rom\". No such file or directory");
}

TEST(MemoryStreamLoad, FolderIsNoFile)
{
    TempFolder folder;
    TMemoryStream stream;
    // Opening a folder for reading can succeed, so the refusal with "Is a directory" must come
    // from the loader's own check.
    EXPECT_THROW(stream.LoadFromFile(folder.Path()), EFOpenError);
    EXPECT_EQ(ErrorMessage([&] { stream.LoadFromFile(folder.Path()); }),
              "Cannot open file \"" + folder.Path() + "\". Is a directory");
}

// One kind of non-regular file. make creates it at the path and returns false, with errno set,
// where it cannot. reason is the text expected after the quoted path.
struct Unloadable {
    const char* name;
    bool (*make)(const std::string& path);
    const char* reason;
};

void PrintTo(const Unloadable& row, std::ostream* out)
{
    *out << '"' << row.name << '"';
}

class MemoryStreamUnloadable : public testing::TestWithParam<Unloadable> {};

// What may never end, or holds the program until someone writes, is refused at
// once; a child with an alarm turns a hang into a failure.
TEST_P(MemoryStreamUnloadable, IsRefusedAtOnce)
{
    TempFolder folder;
    const std::string path = folder / "source";
    if (!GetParam().make(path))
        GTEST_SKIP() << "cannot make one here: " << std::strerror(errno);
    const std::string expected = "Cannot open file \"" + path + "\". " + GetParam().reason;
    const int result = InChild([&] {
        ::alarm(10);
        TMemoryStream stream;
        return ErrorMessage([&] { stream.LoadFromFile(path); }) == expected ? 0 : 1;
    });
    EXPECT_EQ(result, 0) << "1: another message, -14: it hung";
}

INSTANTIATE_TEST_SUITE_P(Kinds, MemoryStreamUnloadable,
    testing::Values(Unloadable{"Pipe", [](const std::string& path) { return ::mkfifo(path.c_str(), 0666) == 0; },
                               "Is a pipe, not a file"},
                    Unloadable{"ZeroDevice",
                               [](const std::string& path) { return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0; },
                               "Is a character device, not a file"},
                    Unloadable{"Socket",
                               [](const std::string& path) {
                                   const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
                                   sockaddr_un address {};
                                   address.sun_family = AF_UNIX;
                                   // Copying at most sizeof sun_path - 1 bytes keeps the zeroed
                                   // last byte, so the path stays terminated.
                                   std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
                                   // Binding creates a socket file at the path. Opening one fails
                                   // with ENXIO, whose text is the expected "No such device or
                                   // address".
                                   return ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
                               },
                               "No such device or address"}),
    [](const testing::TestParamInfo<Unloadable>& info) { return info.param.name; });

// procfs reports a length of 0 for files full of text.
TEST(MemoryStreamLoad, FileReportingNoLengthIsReadToItsEnd)
{
    TMemoryStream stream;
    stream.LoadFromFile("/proc/self/status");
    const Bytes content = ReadAll(stream);
    ASSERT_GT(content.size(), 5u);
    // Seeing "Name:" shows the content was read even though the reported length is 0.
    EXPECT_EQ(std::string(content.begin(), content.begin() + 5), "Name:");
}

// A block device reports no length of its own; it is read whole all the same.
TEST(MemoryStreamLoad, BlockDeviceIsReadWhole)
{
    if (!IsRoot())
        GTEST_SKIP() << "only root may attach a loop device";
    TempFolder folder;
    const Bytes content = Pattern(1 << 20);
    WriteBytes(folder / "image", content);
    const std::string control = folder / "loop-control";
    // 10:237 is the kernel's loop-control device. A node made in the temporary folder avoids
    // depending on /dev.
    if (::mknod(control.c_str(), S_IFCHR | 0600, makedev(10, 237)) != 0)
        GTEST_SKIP() << "cannot make a loop control device: " << std::strerror(errno);
    const FileDescriptor controlFd(::open(control.c_str(), O_RDWR | O_CLOEXEC));
    // LOOP_CTL_GET_FREE returns the number of a free loop device, or -1 with errno set. A failed
    // open is folded into the same -1.
    const int number = controlFd.get() < 0 ? -1 : ::ioctl(controlFd.get(), LOOP_CTL_GET_FREE);
    if (number < 0)
        GTEST_SKIP() << "no loop device free: " << std::strerror(errno);
    const std::string device = folder / "loop";
    // Block major 7 is the loop driver, so this node reaches the free loop device just found.
    ASSERT_EQ(::mknod(device.c_str(), S_IFBLK | 0600, makedev(7, static_cast<unsigned>(number))), 0);
    const FileDescriptor loop(::open(device.c_str(), O_RDWR | O_CLOEXEC));
    const FileDescriptor image(::open((folder / "image").c_str(), O_RDONLY | O_CLOEXEC));
    // LOOP_SET_FD backs the loop device with the 1 MiB image, which the load must then return byte
    // for byte.
    if (loop.get() < 0 || ::ioctl(loop.get(), LOOP_SET_FD, image.get()) != 0)
        GTEST_SKIP() << "cannot attach a loop device: " << std::strerror(errno);

    TMemoryStream stream;
    // The device is detached straight after the load, before the checks, so it is released
    // whatever they find.
    const std::string message = ErrorMessage([&] { stream.LoadFromFile(device); });
    ::ioctl(loop.get(), LOOP_CLR_FD, 0);

    EXPECT_EQ(message, "no error");
    EXPECT_EQ(ReadAll(stream), content);
}

// The largest length the count holds must load. Sparse, so the disk holds
// nothing; a child keeps its 2 GiB of memory from the rest of the run.
TEST(MemoryStreamLoad, LargestLengthLoads)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "2 GiB under AddressSanitizer is more than the test needs to show";
#endif
    TempFolder folder;
    const std::string path = folder / "largest.rom";
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        // Writing one byte at offset MaxSize - 1 makes the file exactly MaxSize long, with 0x5A
        // last and a hole before it.
        ASSERT_EQ(::pwrite(fd, "\x5A", 1, TMemoryStream::MaxSize - 1), 1);
        ::close(fd);
    }
    const int result = InChild([&] {
        TMemoryStream stream;
        const std::string message = ErrorMessage([&] { stream.LoadFromFile(path); });
        if (message != "no error")
            return 1;
        // 64 MiB reads cross the 2 GiB buffer quickly. last keeps the final byte of the last
        // non-empty read, which must be the 0x5A.
        std::vector<std::uint8_t> chunk(64 << 20);
        std::int32_t got = 0;
        std::uint8_t last = 0;
        while ((got = stream.Read(chunk.data(), static_cast<std::int32_t>(chunk.size()))) > 0)
            last = chunk[static_cast<std::size_t>(got) - 1];
        return stream.Size() == TMemoryStream::MaxSize && last == 0x5A ? 0 : 2;
    });
    EXPECT_EQ(result, 0) << "1: refused, 2: wrong size or content";
}

// 2^31 must already be refused, so MaxSize lies below it. The 2^32 lengths guard against a length
// cut to 32 bits, where 2^32 would read as 0 and 2^32 + 2 as 2, both loadable.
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
        // ftruncate extends the file without writing data, so the length is real but the disk
        // holds nothing.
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
    // A refused load leaves the stream empty, not holding a partial buffer.
    EXPECT_EQ(stream.Size(), 0);
}

INSTANTIATE_TEST_SUITE_P(Lengths, MemoryStreamTooLarge,
    testing::Values(off_t{1} << 31, (off_t{1} << 32) - 1, off_t{1} << 32, (off_t{1} << 32) + 2));

// Files under /sys claim a length of a page and yield a few bytes.
TEST(MemoryStreamLoad, FileShorterThanItsLengthIsReadError)
{
    const std::string path = "/sys/kernel/mm/transparent_hugepage/enabled";
    struct stat info {};
    // The test needs a file claiming at least 256 bytes. Where the kernel offers none, it is
    // skipped rather than failed.
    if (::stat(path.c_str(), &info) != 0 || info.st_size < 256)
        GTEST_SKIP() << "no file here reports more bytes than it yields";
    TMemoryStream stream;
    // Reaching the end before the reported length is a read error, not a shorter buffer.
    EXPECT_THROW(stream.LoadFromFile(path), EReadError);
    EXPECT_EQ(ErrorMessage([&] { stream.LoadFromFile(path); }), "Stream read error");
}

TEST(MemoryStreamReadWrite, ReadAtEndLeavesHolderUntouched)
{
    TMemoryStream stream;
    std::uint8_t holder = 0x5A;
    // Reading an empty stream returns 0 and must not write into the caller's byte.
    EXPECT_EQ(stream.Read(&holder, 1), 0);
    EXPECT_EQ(holder, 0x5A);
}

TEST(MemoryStreamReadWrite, WritesAppendOneByteAtATime)
{
    TMemoryStream stream;
    const Bytes content = Pattern(300'001);
    // 300'001 single-byte writes force the buffer to grow many times. Saving it afterwards shows
    // no byte was lost across those growths.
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
        // One byte past MaxSize must raise the stream's own error, before any allocation is tried.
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
        // A 256 MiB address-space limit makes the loop below, up to 2048 writes of 1 MiB each (2
        // GiB), run out of memory well before it ends.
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
    // Death by a signal means the allocation failure crashed instead of throwing.
    ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: other message, 3: other exception, 4: no failure";
}

}
