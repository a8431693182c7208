#include "FileDescriptor.h"
#include "FileReplacement.h"
#include "StreamErrors.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <linux/loop.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct stat StatOf(const std::string& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info;
}

TEST(SaveToFile, NewFileHoldsContentWithCreationMode)
{
    TempFolder folder;
    const Bytes content = Pattern(4099);
    const mode_t umask = ::umask(027);

    Save(content, folder / "new.bin");

    ::umask(umask);
    EXPECT_EQ(ReadBytes(folder / "new.bin"), content);
    EXPECT_EQ(StatOf(folder / "new.bin").st_mode & 07777, 0640u);
    EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"new.bin"});
}

TEST(SaveToFile, LongerExistingFileIsReplacedWholeAndKeepsItsMode)
{
    TempFolder folder;
    WriteBytes(folder / "old.bin", Pattern(10'000));
    ::chmod((folder / "old.bin").c_str(), 0640);

    Save({1, 2, 3}, folder / "old.bin");

    EXPECT_EQ(ReadBytes(folder / "old.bin"), (Bytes{1, 2, 3}));
    EXPECT_EQ(StatOf(folder / "old.bin").st_mode & 07777, 0640u);
    EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"old.bin"});
}

TEST(SaveToFile, EmptyBufferTruncatesExistingFile)
{
    TempFolder folder;
    WriteBytes(folder / "old.bin", Pattern(10));
    Save({}, folder / "old.bin");
    EXPECT_TRUE(ReadBytes(folder / "old.bin").empty());
}

// As many as the kernel follows in one lookup.
constexpr int MaxLinks = 40;

// name-0 to name-(count-1), each a link to the next, the last to target.
void MakeLinkChain(const std::string& folder, const std::string& name, int count, const std::string& target)
{
    for (int i = 0; i < count; ++i)
        fs::create_symlink(i + 1 < count ? name + "-" + std::to_string(i + 1) : target, folder + "/" + name + "-" + std::to_string(i));
}

TEST(SaveToFile, LinkIsFollowedAndStaysALink)
{
    TempFolder folder;
    fs::create_directory(folder / "real");
    WriteBytes(folder / "real/target.bin", Pattern(50));
    fs::create_symlink("target.bin", folder / "real/hop.bin");
    fs::create_symlink("real/hop.bin", folder / "link.bin");

    Save({7, 7}, folder / "link.bin");

    EXPECT_TRUE(fs::is_symlink(folder / "link.bin"));
    EXPECT_EQ(ReadBytes(folder / "real/target.bin"), (Bytes{7, 7}));
    EXPECT_EQ(Names(folder / "real"), (std::vector<std::string>{"hop.bin", "target.bin"}));
}

class SaveThroughLinkChain : public testing::TestWithParam<int> {};

// As many links in a row as the kernel follows, and no more (see the refusals below).
TEST_P(SaveThroughLinkChain, ReachesTheFileAtItsEnd)
{
    TempFolder folder;
    WriteBytes(folder / "target.bin", Pattern(50));
    MakeLinkChain(folder.Path(), "chain", GetParam(), "target.bin");

    Save({7, 7}, folder / "chain-0");

    EXPECT_EQ(ReadBytes(folder / "target.bin"), (Bytes{7, 7}));
    EXPECT_TRUE(fs::is_symlink(folder / "chain-0"));
    EXPECT_EQ(Names(folder.Path()).size(), static_cast<std::size_t>(GetParam()) + 1);
}

INSTANTIATE_TEST_SUITE_P(Lengths, SaveThroughLinkChain, testing::Values(1, 20, MaxLinks));

class SaveThroughLongLink : public testing::TestWithParam<std::size_t> {};

// A link's target read in pieces too short for it would aim the save elsewhere.
TEST_P(SaveThroughLongLink, ReachesTheWholeTarget)
{
    TempFolder folder;
    fs::create_directory(folder / "real");
    WriteBytes(folder / "real/target.bin", Pattern(50));
    // Runs of slashes count as one, so the length can be any.
    const std::string target = "real" + std::string(GetParam() - 14, '/') + "target.bin";
    ASSERT_EQ(target.size(), GetParam());
    fs::create_symlink(target, folder / "link.bin");

    Save({7, 7}, folder / "link.bin");

    EXPECT_EQ(ReadBytes(folder / "real/target.bin"), (Bytes{7, 7}));
    EXPECT_EQ(Names(folder.Path()), (std::vector<std::string>{"link.bin", "real"}));
}

INSTANTIATE_TEST_SUITE_P(Lengths, SaveThroughLongLink, testing::Values(255u, 256u, 257u, 511u, 512u, 4000u));

// Names of 255 bytes (the most a folder entry takes) and paths of 4095 (the
// most the system takes) must save, new and in place: the temporary file's
// name must not grow with the destination's.
TEST(SaveToFile, LongestNameAndPathSave)
{
    TempFolder folder;
    const std::string longName(255, 'n');
    Save({1, 2}, folder / longName);
    Save({3, 4}, folder / longName);
    EXPECT_EQ(ReadBytes(folder / longName), (Bytes{3, 4}));

    constexpr std::size_t Longest = 4095;
    std::string deep = folder.Path();
    std::size_t room = Longest - deep.size() - 1;
    while (room > 255) {
        const std::size_t length = std::min<std::size_t>(255, room - 2);
        deep.append("/").append(length, 'd');
        room -= length + 1;
        ASSERT_EQ(::mkdir(deep.c_str(), 0700), 0) << std::strerror(errno);
    }
    const std::string longest = deep + "/" + std::string(room, 'f');
    ASSERT_EQ(longest.size(), Longest);
    Save({5, 6}, longest);
    Save({7, 8}, longest);
    EXPECT_EQ(ReadBytes(longest), (Bytes{7, 8}));
    EXPECT_EQ(Names(deep).size(), 1u);
}

struct CreateFailure {
    const char* name;
    const char* destination;
    const char* systemText;
};

void PrintTo(const CreateFailure& row, std::ostream* out)
{
    *out << '"' << row.name << '"';
}

class SaveToFileCreateFailure : public testing::TestWithParam<CreateFailure> {};

TEST_P(SaveToFileCreateFailure, NamesTheDestinationAndCreatesNothing)
{
    TempFolder folder;
    fs::create_directory(folder / "sub");
    fs::create_symlink("loop-b", folder / "loop-a");
    fs::create_symlink("loop-a", folder / "loop-b");
    WriteBytes(folder / "plain.bin", Pattern(4));
    // A link whose target asks for a folder, as a trailing slash does.
    fs::create_symlink("nonexist/", folder / "to-missing-folder");
    fs::create_symlink("plain.bin/", folder / "to-file-as-folder");
    fs::create_symlink("sub/", folder / "to-folder");
    MakeLinkChain(folder.Path(), "chain", MaxLinks + 1, "plain.bin");
    // Links on the way and at the end count together.
    fs::create_directory(folder / "deep");
    WriteBytes(folder / "deep/plain.bin", Pattern(4));
    MakeLinkChain(folder.Path(), "way", MaxLinks / 2, "deep");
    MakeLinkChain(folder / "deep", "last", MaxLinks / 2 + 1, "plain.bin");
    const auto before = Names(folder.Path());
    const std::string destination = folder / GetParam().destination;
    const std::string message = "Cannot create file \"" + destination + "\". " + GetParam().systemText;

    EXPECT_THROW(Save({1, 2}, destination), EFCreateError);
    EXPECT_EQ(ErrorMessage([&] { Save({1, 2}, destination); }), message);
    EXPECT_EQ(Names(folder.Path()), before);

    // The same from its folder held already, as for a batch's later files; a
    // folder that is not reached is not held.
    THeldFolders held;
    const std::string trimmed = destination.substr(0, destination.find_last_not_of('/') + 1);
    try {
        const TFileReplacement sameFolder(trimmed.substr(0, trimmed.rfind('/') + 1) + "other.bin", held);
    } catch (const EFCreateError&) {
    }
    EXPECT_EQ(ErrorMessage([&] { const TFileReplacement replacement(destination, held); }), message);
    EXPECT_EQ(Names(folder.Path()), before);
    EXPECT_TRUE(Names(folder / "sub").empty());
    EXPECT_TRUE(fs::is_symlink(folder / "loop-a"));
    EXPECT_EQ(ReadBytes(folder / "plain.bin"), Pattern(4));
}

INSTANTIATE_TEST_SUITE_P(Destinations, SaveToFileCreateFailure,
    testing::Values(CreateFailure{"Folder", "sub", "Is a directory"},
                    CreateFailure{"FolderWithSlash", "sub/", "Is a directory"},
                    CreateFailure{"MissingWithSlash", "nonexist/", "No such file or directory"},
                    CreateFailure{"FileWithSlash", "plain.bin/", "Not a directory"},
                    CreateFailure{"FileAsFolderOnTheWay", "plain.bin/out.bin", "Not a directory"},
                    CreateFailure{"MissingFolder", "missing/out.bin", "No such file or directory"},
                    CreateFailure{"FileAsFolder", "loop-a/out.bin", "Too many levels of symbolic links"},
                    CreateFailure{"LinkLoop", "loop-a", "Too many levels of symbolic links"},
                    CreateFailure{"LinkToMissingWithSlash", "to-missing-folder", "No such file or directory"},
                    CreateFailure{"LinkToFileWithSlash", "to-file-as-folder", "Not a directory"},
                    CreateFailure{"LinkToFolderWithSlash", "to-folder", "Is a directory"},
                    CreateFailure{"LinksPastTheKernelsLimit", "chain-0", "Too many levels of symbolic links"},
                    CreateFailure{"LinksPastTheLimitOnTheWayAndAtTheEnd", "way-0/last-0", "Too many levels of symbolic links"}),
    [](const testing::TestParamInfo<CreateFailure>& info) { return info.param.name; });

// What the old file carries beyond its bytes stays with the new one.
TEST(SaveToFile, KeepsExtendedAttributesAndAccessList)
{
    TempFolder folder;
    const std::string path = folder / "rom.bin";
    WriteBytes(path, Pattern(10));
    const std::string note = "dumped from cartridge 3";
    if (::setxattr(path.c_str(), "user.pairvane.note", note.data(), note.size(), 0) != 0)
        GTEST_SKIP() << "no user attributes here: " << std::strerror(errno);
    // A POSIX access list in the kernel's form: the owner rw, user nobody r, the group r, mask r, others none.
    struct Entry {
        std::uint16_t tag, permissions;
        std::uint32_t id;
    };
    struct {
        std::uint32_t version = 2;
        Entry entries[5] = {{0x01, 6, ~0u}, {0x02, 4, NobodyId}, {0x04, 4, ~0u}, {0x10, 4, ~0u}, {0x20, 0, ~0u}};
    } acl;
    const bool withAcl = ::setxattr(path.c_str(), "system.posix_acl_access", &acl, sizeof acl, 0) == 0;

    Save({1, 2}, path);

    EXPECT_EQ(ReadBytes(path), (Bytes{1, 2}));
    char value[64] = {};
    const ssize_t size = ::getxattr(path.c_str(), "user.pairvane.note", value, sizeof value);
    EXPECT_EQ(std::string(value, static_cast<std::size_t>(std::max<ssize_t>(size, 0))), note);
    if (withAcl) {
        decltype(acl) kept {};
        ASSERT_EQ(::getxattr(path.c_str(), "system.posix_acl_access", &kept, sizeof kept), static_cast<ssize_t>(sizeof acl));
        EXPECT_EQ(std::memcmp(&kept, &acl, sizeof acl), 0);
    }
}

// An ordinary user may give a file any group it belongs to, and the new file keeps it.
TEST(SaveToFile, OrdinaryUserKeepsTheFileGroup)
{
    if (!IsRoot())
        GTEST_SKIP() << "needs root to make a user with a second group";
    constexpr gid_t SecondGroup = 100;
    TempFolder folder;
    ::chown(folder.Path().c_str(), NobodyId, NobodyId);
    const std::string path = folder / "rom.bin";
    WriteBytes(path, Pattern(10));
    ::chown(path.c_str(), NobodyId, SecondGroup);

    const int result = InChild([&] {
        const gid_t groups[] = {NobodyId, SecondGroup};
        if (::setgroups(2, groups) != 0 || ::setgid(NobodyId) != 0 || ::setuid(NobodyId) != 0)
            return 2;
        Save({1, 2}, path);
        return 0;
    });

    ASSERT_EQ(result, 0);
    EXPECT_EQ(StatOf(path).st_gid, SecondGroup);
    EXPECT_EQ(StatOf(path).st_uid, NobodyId);
}

TEST(SaveToFile, RootKeepsOwnerAndGroup)
{
    if (!IsRoot())
        GTEST_SKIP() << "only root may give a file away";
    TempFolder folder;
    const std::string path = folder / "rom.bin";
    WriteBytes(path, Pattern(10));
    ::chown(path.c_str(), NobodyId, 100);
    Save({1, 2}, path);
    EXPECT_EQ(StatOf(path).st_uid, NobodyId);
    EXPECT_EQ(StatOf(path).st_gid, 100u);
}

// A POSIX access list in the kernel's form, as system.posix_acl_* holds it.
struct AclEntry {
    std::uint16_t tag, permissions;
    std::uint32_t id;
};

// A folder's default access list is for files made there, not for one that
// replaces a file that had none: it would give others rights and take the
// group's through its mask.
TEST(SaveToFile, FolderDefaultAccessListDoesNotReachAReplacement)
{
    TempFolder folder;
    constexpr std::uint32_t Bin = 2;
    struct {
        std::uint32_t version = 2;
        AclEntry entries[5] = {{0x01, 7, ~0u}, {0x02, 6, Bin}, {0x04, 7, ~0u}, {0x10, 7, ~0u}, {0x20, 5, ~0u}};
    } defaults;
    if (::setxattr(folder.Path().c_str(), "system.posix_acl_default", &defaults, sizeof defaults, 0) != 0)
        GTEST_SKIP() << "no access lists here: " << std::strerror(errno);
    const std::string path = folder / "rom.bin";
    WriteBytes(path, Pattern(10));
    ::removexattr(path.c_str(), "system.posix_acl_access");
    ::chmod(path.c_str(), 0660);

    Save({1, 2}, path);

    EXPECT_EQ(ReadBytes(path), (Bytes{1, 2}));
    EXPECT_EQ(::getxattr(path.c_str(), "system.posix_acl_access", nullptr, 0), -1);
    EXPECT_EQ(errno, ENODATA);
    EXPECT_EQ(StatOf(path).st_mode & 07777, 0660u);
}

class SaveKeepsSetIdBits : public testing::TestWithParam<mode_t> {};

// Giving the file its owner clears the set-id bits, so the mode must come after.
TEST_P(SaveKeepsSetIdBits, WhenRootReplacesAnotherUsersFile)
{
    if (!IsRoot())
        GTEST_SKIP() << "only root may give a file away";
    TempFolder folder;
    const std::string path = folder / "tool";
    WriteBytes(path, Pattern(10));
    ::chown(path.c_str(), NobodyId, 100);
    ::chmod(path.c_str(), GetParam());

    Save({1, 2}, path);

    EXPECT_EQ(StatOf(path).st_mode & 07777, GetParam());
    EXPECT_EQ(StatOf(path).st_uid, NobodyId);
    EXPECT_EQ(StatOf(path).st_gid, 100u);
}

INSTANTIATE_TEST_SUITE_P(Modes, SaveKeepsSetIdBits, testing::Values(02755, 04755, 06750, 02640));

// A folder that may be entered but not listed (it cannot be synced) still takes a new file and a replacement.
TEST(SaveToFile, FolderEnteredButNotListedTakesTheFile)
{
    TempFolder folder;
    ::chmod(folder.Path().c_str(), 0755);
    const std::string inner = folder / "drop";
    fs::create_directory(inner);
    ::chown(inner.c_str(), NobodyId, NobodyId);
    ::chmod(inner.c_str(), 0311);

    const int result = InChild([&] {
        if (!BecomeNobody())
            return 2;
        Save({1, 2}, inner + "/new.bin");
        Save({3, 4}, inner + "/new.bin");
        // And from the folder held, as a batch saves its later files.
        THeldFolders held;
        for (const std::string name : {"a.bin", "b.bin"}) {
            TFileReplacement replacement(inner + "/" + name, held);
            replacement.Write(reinterpret_cast<const std::uint8_t*>(name.data()), name.size());
            replacement.Commit();
        }
        return 0;
    });

    ::chmod(inner.c_str(), 0755);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(ReadBytes(inner + "/new.bin"), (Bytes{3, 4}));
    EXPECT_EQ(ReadBytes(inner + "/b.bin"), (Bytes{'b', '.', 'b', 'i', 'n'}));
    EXPECT_EQ(Names(inner), (std::vector<std::string>{"a.bin", "b.bin", "new.bin"}));
}

// Links under /proc lead to open descriptors; their text is no path to follow
// ("pipe:[4711]", "/x/all.bin (deleted)"), so they are opened as they are.
class SaveThroughDescriptor : public testing::Test {
protected:
    static std::string Link(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

    TempFolder folder;
};

TEST_F(SaveThroughDescriptor, PipeIsWrittenDirectly)
{
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const std::string message = ErrorMessage([&] { Save(Pattern(1000), Link(ends[1])); });
    ::close(ends[1]);
    Bytes received(2000);
    const ssize_t got = ::read(ends[0], received.data(), received.size());
    ::close(ends[0]);
    EXPECT_EQ(message, "no error");
    ASSERT_GE(got, 0);
    received.resize(static_cast<std::size_t>(got));
    EXPECT_EQ(received, Pattern(1000));
}

TEST_F(SaveThroughDescriptor, FileIsReplacedUnderItsOwnName)
{
    WriteBytes(folder / "all.bin", Pattern(100));
    const int fd = ::open((folder / "all.bin").c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    const std::string message = ErrorMessage([&] { Save({1, 2}, Link(fd)); });
    ::close(fd);
    EXPECT_EQ(message, "no error");
    EXPECT_EQ(ReadBytes(folder / "all.bin"), (Bytes{1, 2}));
    EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"all.bin"});
}

TEST_F(SaveThroughDescriptor, FileWithoutNameIsRefused)
{
    WriteBytes(folder / "all.bin", Pattern(100));
    const int fd = ::open((folder / "all.bin").c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    ::unlink((folder / "all.bin").c_str());
    const std::string message = ErrorMessage([&] { Save({1, 2}, Link(fd)); });
    ::close(fd);
    EXPECT_EQ(message, "Cannot create file \"" + Link(fd) + "\". No such file or directory");
    EXPECT_TRUE(Names(folder.Path()).empty());
}

// Devices and pipes are written, never replaced by a plain file; made here, so
// that a fault can never reach the machine's own.
class SaveToDevice : public testing::Test {
protected:
    void MakeCharacterDevice(const std::string& name, unsigned minor)
    {
        if (!IsRoot())
            GTEST_SKIP() << "only root may make device files";
        ASSERT_EQ(::mknod((folder / name).c_str(), S_IFCHR | 0666, makedev(1, minor)), 0) << std::strerror(errno);
    }

    TempFolder folder;
};

TEST_F(SaveToDevice, NullDeviceIsWrittenNotReplaced)
{
    MakeCharacterDevice("null", 3);
    Save(Pattern(1000), folder / "null");
    EXPECT_TRUE(S_ISCHR(StatOf(folder / "null").st_mode));
    EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"null"});
}

TEST_F(SaveToDevice, FullDeviceIsWriteErrorWithItsReason)
{
    MakeCharacterDevice("full", 7);
    EXPECT_EQ(ErrorMessage([&] { Save(Pattern(1000), folder / "full"); }), "Stream write error: No space left on device");
    EXPECT_TRUE(S_ISCHR(StatOf(folder / "full").st_mode));
}

// A block device takes writes into the cache and reports their failure only
// when synced: a loop device over a sparse file larger than its small file
// system fails there, and that must not be "Done!".
TEST_F(SaveToDevice, BlockDeviceThatCannotStoreIsWriteError)
{
    if (!IsRoot())
        GTEST_SKIP() << "only root may attach a loop device";
    constexpr int CannotSetUp = 77;
    const int result = InChild([&] {
        const std::string small = folder / "small";
        const std::string control = folder / "loop-control";
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mkdir(small.c_str(), 0700) != 0 || ::mount("none", small.c_str(), "tmpfs", 0, "size=256k") != 0
            || ::mknod(control.c_str(), S_IFCHR | 0600, makedev(10, 237)) != 0)
            return CannotSetUp;
        const FileDescriptor backing(::open((small + "/backing").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
        const FileDescriptor controlFd(::open(control.c_str(), O_RDWR | O_CLOEXEC));
        const int number = controlFd.get() < 0 ? -1 : ::ioctl(controlFd.get(), LOOP_CTL_GET_FREE);
        const std::string device = folder / "loop";
        if (!backing || ::ftruncate(backing.get(), 4 << 20) != 0 || number < 0
            || ::mknod(device.c_str(), S_IFBLK | 0600, makedev(7, static_cast<unsigned>(number))) != 0)
            return CannotSetUp;
        const FileDescriptor loop(::open(device.c_str(), O_RDWR | O_CLOEXEC));
        if (!loop || ::ioctl(loop.get(), LOOP_SET_FD, backing.get()) != 0)
            return CannotSetUp;
        const std::string message = ErrorMessage([&] { Save(Pattern(2 << 20), device); });
        ::ioctl(loop.get(), LOOP_CLR_FD, 0);
        return message == "Stream write error: Input/output error" ? 0 : 1;
    });
    if (result == CannotSetUp)
        GTEST_SKIP() << "cannot make a loop device over a small file system here";
    EXPECT_EQ(result, 0) << "1: the failed device reported success or another message";
}

TEST_F(SaveToDevice, PipeWithoutReaderFailsAtOnce)
{
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0666), 0);
    const std::string expected = "Cannot create file \"" + (folder / "pipe") + "\". No program is reading the pipe";
    // In a child with an alarm, so that a save that waits for a reader fails here, not by the runner's time-out.
    const int result = InChild([&] {
        ::alarm(10);
        return ErrorMessage([&] { Save(Pattern(10), folder / "pipe"); }) == expected ? 0 : 1;
    });
    EXPECT_EQ(result, 0) << "1: another message, -14: it hung";
    EXPECT_TRUE(S_ISFIFO(StatOf(folder / "pipe").st_mode));
}

TEST_F(SaveToDevice, PipeWithReaderGetsEveryByte)
{
    const std::string pipe = folder / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0666), 0);
    // More than a pipe holds, so the writer must wait for the reader rather than give up.
    const Bytes content = Pattern(1 << 20);
    // The reader's end is open before the save begins, as a shell's pipeline has it.
    const FileDescriptor readEnd(::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    ASSERT_TRUE(readEnd) << std::strerror(errno);
    Bytes received;
    std::thread reader([&] {
        // Until a writer's first bytes: before any writer came, a read says the pipe ended.
        pollfd waiting{readEnd.get(), POLLIN, 0};
        while (::poll(&waiting, 1, -1) < 0 && errno == EINTR) {}
        ::fcntl(readEnd.get(), F_SETFL, 0);
        std::uint8_t chunk[65536];
        for (ssize_t got; (got = ::read(readEnd.get(), chunk, sizeof chunk)) != 0;) {
            if (got < 0 && errno != EINTR)
                break;
            if (got > 0)
                received.insert(received.end(), chunk, chunk + got);
        }
    });

    const std::string message = ErrorMessage([&] { Save(content, pipe); });
    // A writer of the test's own, come and gone, ends the reader's wait should the save never have written.
    ::close(::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    reader.join();

    EXPECT_EQ(message, "no error");
    EXPECT_EQ(received, content);
}

}
