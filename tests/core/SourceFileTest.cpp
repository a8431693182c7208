/*
 * Tests for TSourceFile, which is read through its Read method in chunks until a short read. The
 * files range from empty to odd lengths, procfs and sysfs files whose reported length differs from
 * what they hold, and a loop block device. Failures must throw EFOpenError with a message giving
 * the absolute, normalized path and a system or kind-specific reason. Pipes, character devices and
 * sockets are refused when opened. Tests that need root, mounts or devices skip when they cannot
 * be set up; those run in a child use exit codes 77 and 78 to ask for a skip.
 */
#include "FileDescriptor.h"
#include "SourceFile.h"
#include "StreamErrors.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <linux/loop.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// In chunks of an odd size, so that no chunk boundary is where the file's is.
Bytes ReadAll(const std::string& path)
{
    // The loop treats any short read as the end, so Read must fill the whole chunk while bytes
    // remain.
    TSourceFile source(path);
    Bytes bytes;
    std::uint8_t chunk[4099];
    std::size_t got = 0;
    // A 4099-byte file takes two reads: one of 4099, which equals the chunk and so loops again,
    // then one of 0. An empty file takes one read of 0.
    do {
        got = source.Read(chunk, sizeof chunk);
        bytes.insert(bytes.end(), chunk, chunk + got);
    } while (got == sizeof chunk);
    return bytes;
}

TEST(SourceFile, ReadsWholeFileFromTheStart)
{
    TempFolder folder;
    // 4099 fills exactly one chunk, and 100'003 is 24 chunks of 4099 (98'376) plus 1'627, so both
    // the exact and the ragged end are read.
    for (const std::size_t length : {0, 1, 4099, 100'003}) {
        const Bytes content = Pattern(length);
        WriteBytes(folder / "source.rom", content);
        EXPECT_EQ(ReadAll(folder / "source.rom"), content) << length;
    }
}

TEST(SourceFile, MissingFileNamesItsFullPath)
{
    TempFolder folder;
    EXPECT_THROW(TSourceFile(folder / "nope.rom"), EFOpenError);
    EXPECT_EQ(ErrorMessage([&] { TSourceFile source(folder / "nope.rom"); }),
              "Cannot open file \"" + folder.Path() + "/nope.rom\". No such file or directory");
}

TEST(SourceFile, RelativePathIsExpandedAgainstCurrentFolder)
{
    TempFolder folder;
    const auto previous = std::filesystem::current_path();
    // The working folder changes for the whole process and is restored before any check, so a
    // failed expectation cannot leave it pointing into the temporary folder.
    std::filesystem::current_path(folder.Path());
    const std::string message = ErrorMessage([&] { TSourceFile source("./roms/../nope.rom"); });
    std::filesystem::current_path(previous);

    // "roms" does not exist, yet the message shows "nope.rom" directly under the folder: the ".."
    // is resolved in the text, not by the file system.
    EXPECT_EQ(message, "Cannot open file \"" + folder.Path() + "/nope.rom\". No such file or directory");
}

TEST(SourceFile, FolderIsNoFile)
{
    TempFolder folder;
    EXPECT_THROW(TSourceFile{folder.Path()}, EFOpenError);
    EXPECT_EQ(ErrorMessage([&] { TSourceFile source(folder.Path()); }),
              "Cannot open file \"" + folder.Path() + "\". Is a directory");
}

struct Unloadable {
    const char* name;
    // Returns false, with errno set, when the kind cannot be made here; the test then skips and
    // prints errno's text.
    bool (*make)(const std::string& path);
    const char* reason;
};

void PrintTo(const Unloadable& row, std::ostream* out)
{
    *out << '"' << row.name << '"';
}

class SourceFileUnloadable : public testing::TestWithParam<Unloadable> {};

// What may never end, or holds the program until someone writes, is refused at
// once; a child with an alarm turns a hang into a failure.
TEST_P(SourceFileUnloadable, IsRefusedAtOnce)
{
    TempFolder folder;
    const std::string path = folder / "source";
    if (!GetParam().make(path))
        GTEST_SKIP() << "cannot make one here: " << std::strerror(errno);
    const std::string expected = "Cannot open file \"" + path + "\". " + GetParam().reason;
    const int result = InChild([&] {
        ::alarm(10);
        return ErrorMessage([&] { TSourceFile source(path); }) == expected ? 0 : 1;
    });
    EXPECT_EQ(result, 0) << "1: another message, -14: it hung";
}

INSTANTIATE_TEST_SUITE_P(Kinds, SourceFileUnloadable,
    testing::Values(Unloadable{"Pipe", [](const std::string& path) { return ::mkfifo(path.c_str(), 0666) == 0; },
                               "Is a pipe, not a file"},
                    Unloadable{"ZeroDevice",
                               [](const std::string& path) { return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0; },
                               "Is a character device, not a file"},
                    Unloadable{"Socket",
                               [](const std::string& path) {
                                   // Binding the socket to the path is what creates the socket
                                   // file the source is then pointed at.
                                   const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
                                   sockaddr_un address {};
                                   address.sun_family = AF_UNIX;
                                   std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
                                   return ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
                               },
                               "Is a socket, not a file"}),
    [](const testing::TestParamInfo<Unloadable>& info) { return info.param.name; });

// procfs reports a length of 0 for files full of text.
TEST(SourceFile, FileReportingNoLengthIsReadToItsEnd)
{
    // /proc/self/status has a reported size of 0 yet holds text starting with "Name:".
    const Bytes content = ReadAll("/proc/self/status");
    ASSERT_GT(content.size(), 5u);
    EXPECT_EQ(std::string(content.begin(), content.begin() + 5), "Name:");
}

// Plain read(), to its end: what the file holds as a reader sees it.
Bytes ReadPlainly(const std::string& path)
{
    Bytes bytes;
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    std::uint8_t chunk[8192];
    // The loop stops at the end, on an error, or at once if the open failed, so a file that cannot
    // be read gives empty bytes.
    for (ssize_t got = 0; file && (got = ::read(file.get(), chunk, sizeof chunk)) > 0;)
        bytes.insert(bytes.end(), chunk, chunk + got);
    return bytes;
}

// sysfs reports a page for every file and holds a few bytes: those are read,
// not refused as a file that ended early. On a sysfs of the test's own,
// mounted in a namespace of its own.
TEST(SourceFile, FileReportingMoreThanItHoldsIsReadToItsEnd)
{
    if (!IsRoot())
        GTEST_SKIP() << "needs root to mount sysfs";
    TempFolder folder;
    const std::string sys = folder / "sys";
    std::filesystem::create_directory(sys);
    constexpr int CannotMount = 77;
    constexpr int NoSuchFile = 78;
    const int result = InChild([&] {
        // Private propagation keeps the sysfs mount inside the child's namespace, away from the
        // rest of the system.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount("sysfs", sys.c_str(), "sysfs", MS_RDONLY, nullptr) != 0)
            return CannotMount;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(sys + "/kernel", error)) {
            struct stat info {};
            const std::string path = entry.path().string();
            if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || (info.st_mode & S_IRUSR) == 0)
                continue;
            const Bytes held = ReadPlainly(path);
            // A file is picked only if it holds something, fewer bytes than its reported size (for
            // example "1\n" against 4096), and the same bytes on two reads, so the comparison is
            // not upset by a changing value.
            if (held.empty() || static_cast<off_t>(held.size()) >= info.st_size || ReadPlainly(path) != held)
                continue;
            Bytes read;
            const std::string message = ErrorMessage([&] { read = ReadAll(path); });
            // Only the first suitable file is tried.
            return message == "no error" && read == held ? 0 : 1;
        }
        return NoSuchFile;
    });
    // 77 and 78 are the child's own codes for a setup that could not be made, not test failures.
    if (result == CannotMount || result == NoSuchFile)
        GTEST_SKIP() << (result == CannotMount ? "cannot mount sysfs here" : "no file in sysfs reports more than it holds");
    EXPECT_EQ(result, 0) << "refused, or read other bytes";
}

// A block device reports no length of its own; it is read whole all the same.
TEST(SourceFile, BlockDeviceIsReadWhole)
{
    if (!IsRoot())
        GTEST_SKIP() << "only root may attach a loop device";
    TempFolder folder;
    const Bytes content = Pattern(1 << 20);
    WriteBytes(folder / "image", content);
    const std::string control = folder / "loop-control";
    if (::mknod(control.c_str(), S_IFCHR | 0600, makedev(10, 237)) != 0)
        GTEST_SKIP() << "cannot make a loop control device: " << std::strerror(errno);
    const FileDescriptor controlFd(::open(control.c_str(), O_RDWR | O_CLOEXEC));
    // The control device is made as character device 10:237. The free loop number it returns
    // becomes the minor number of block device 7 made next.
    const int number = controlFd.get() < 0 ? -1 : ::ioctl(controlFd.get(), LOOP_CTL_GET_FREE);
    if (number < 0)
        GTEST_SKIP() << "no loop device free: " << std::strerror(errno);
    const std::string device = folder / "loop";
    ASSERT_EQ(::mknod(device.c_str(), S_IFBLK | 0600, makedev(7, static_cast<unsigned>(number))), 0);
    const FileDescriptor loop(::open(device.c_str(), O_RDWR | O_CLOEXEC));
    const FileDescriptor image(::open((folder / "image").c_str(), O_RDONLY | O_CLOEXEC));
    // The image is opened read-only and attached as the loop device's backing file, so the device
    // shows exactly the 1 MiB pattern.
    if (loop.get() < 0 || ::ioctl(loop.get(), LOOP_SET_FD, image.get()) != 0)
        GTEST_SKIP() << "cannot attach a loop device: " << std::strerror(errno);

    Bytes read;
    const std::string message = ErrorMessage([&] { read = ReadAll(device); });
    ::ioctl(loop.get(), LOOP_CLR_FD, 0);

    EXPECT_EQ(message, "no error");
    EXPECT_EQ(read, content);
}

}
