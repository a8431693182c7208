// A save must leave the old file whole whatever goes wrong: a failed write, a
// folder or file the user may not write, a hostile link, a kill in the middle.
#include "BeforeNaming.h"
#include "ConvertFile.h"
#include "FileReplacement.h"
#include "StreamErrors.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string CreateError(const std::string& path, const std::string& reason)
{
    return "Cannot create file \"" + path + "\". " + reason;
}

constexpr int CannotHideProc = 77;

class SaveFailedWrite : public testing::TestWithParam<bool> {};

// A write that fails halfway (here the file size limit, EFBIG) must leave the
// file it was to replace exactly as it was, and no temporary file behind,
// whether the temporary had a name (without /proc) or not.
TEST_P(SaveFailedWrite, LeavesExistingFileWhole)
{
    const bool withoutProc = GetParam();
    if (withoutProc && !IsRoot())
        GTEST_SKIP() << "needs root to hide /proc";
    TempFolder folder;
    const Bytes original = Pattern(8192);
    WriteBytes(folder / "keep.bin", original);

    const int result = InChild([&] {
        if (withoutProc && !HideProc())
            return CannotHideProc;
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{64 * 1024, 64 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        return ErrorMessage([&] { Save(Pattern(1 << 20), folder / "keep.bin"); }) == "Stream write error: File too large" ? 0 : 1;
    });

    if (result == CannotHideProc)
        GTEST_SKIP() << "cannot hide /proc here";
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadBytes(folder / "keep.bin"), original);
    EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"keep.bin"});
}

INSTANTIATE_TEST_SUITE_P(Temporaries, SaveFailedWrite, testing::Values(false, true),
    [](const testing::TestParamInfo<bool>& info) { return info.param ? "Named" : "Unnamed"; });

struct Refusal {
    const char* name;
    mode_t folderMode;
    mode_t fileMode;
};

void PrintTo(const Refusal& row, std::ostream* out)
{
    *out << '"' << row.name << '"';
}

class SaveRefused : public testing::TestWithParam<Refusal> {};

// As an ordinary user: neither a folder closed to new files (where the only
// way would be to truncate the file in place) nor a read-only file in an open
// folder (which a rename would replace) may be written; the file stays whole,
// even under a file size limit that would cut a file written in place.
TEST_P(SaveRefused, AsOrdinaryUserLeavesFileWhole)
{
    TempFolder folder;
    ::chmod(folder.Path().c_str(), 0755);
    const std::string inner = folder / "roms";
    const std::string path = inner + "/game.rom";
    fs::create_directory(inner);
    WriteBytes(path, Pattern(1 << 20));
    ::chown(inner.c_str(), NobodyId, NobodyId);
    ::chown(path.c_str(), NobodyId, NobodyId);
    ::chmod(path.c_str(), GetParam().fileMode);
    ::chmod(inner.c_str(), GetParam().folderMode);

    std::string message;
    const int result = InChild([&] {
        if (!BecomeNobody())
            return 2;
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{256 * 1024, 256 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // In place, as Go with the same source and destination does.
        const std::string got = ErrorMessage([&] { ConvertFile(path, path); });
        return got == CreateError(path, "Permission denied") ? 0 : 1;
    });

    ::chmod(inner.c_str(), 0755);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadBytes(path), Pattern(1 << 20));
    EXPECT_EQ(Names(inner), std::vector<std::string>{"game.rom"});
}

INSTANTIATE_TEST_SUITE_P(Rights, SaveRefused,
    testing::Values(Refusal{"ClosedFolderWritableFile", 0555, 0644}, Refusal{"OpenFolderReadOnlyFile", 0755, 0444}),
    [](const testing::TestParamInfo<Refusal>& info) { return info.param.name; });

TEST(SaveSafety, RootMayReplaceReadOnlyFile)
{
    if (!IsRoot())
        GTEST_SKIP() << "needs root";
    TempFolder folder;
    WriteBytes(folder / "ro.bin", Pattern(10));
    ::chmod((folder / "ro.bin").c_str(), 0444);
    Save({1, 2}, folder / "ro.bin");
    EXPECT_EQ(ReadBytes(folder / "ro.bin"), (Bytes{1, 2}));
}

struct PlantedLink {
    const char* name;
    uid_t folderOwner;
    uid_t linkOwner;
    // A link in a folder's place on the way, rather than the last name.
    bool folderLink;
    bool followed;
    mode_t folderMode = 01777;
};

void PrintTo(const PlantedLink& row, std::ostream* out)
{
    *out << '"' << row.name << '"';
}

class SaveThroughStickyFolder : public testing::TestWithParam<PlantedLink> {};

// In a sticky folder open to all (/tmp), root follows a link only when root or
// the folder's owner made it, as the kernel's protected_symlinks rule does,
// whether the link stands for the file or for a folder on the way to it; in a
// sticky folder that not all may write, any link is followed, as there too.
TEST_P(SaveThroughStickyFolder, FollowsOnlyTrustedLinks)
{
    if (!IsRoot())
        GTEST_SKIP() << "needs root to plant another user's link";
    TempFolder folder;
    ::chmod(folder.Path().c_str(), 0755);
    const std::string shared = folder / "shared";
    fs::create_directory(shared);
    ASSERT_EQ(::chown(shared.c_str(), GetParam().folderOwner, GetParam().folderOwner), 0);
    ::chmod(shared.c_str(), GetParam().folderMode);
    fs::create_directory(folder / "private");
    ::chmod((folder / "private").c_str(), 0700);
    const std::string victim = folder / "private/victim.bin";
    WriteBytes(victim, Pattern(100));
    const std::string link = GetParam().folderLink ? shared + "/evildir" : shared + "/out.bin";
    fs::create_symlink(GetParam().folderLink ? folder / "private" : victim, link);
    ASSERT_EQ(::lchown(link.c_str(), GetParam().linkOwner, GetParam().linkOwner), 0);
    const std::string destination = GetParam().folderLink ? link + "/victim.bin" : link;

    const std::string message = ErrorMessage([&] { Save({1, 2}, destination); });

    if (GetParam().followed) {
        EXPECT_EQ(message, "no error");
        EXPECT_EQ(ReadBytes(victim), (Bytes{1, 2}));
    } else {
        EXPECT_EQ(message, CreateError(destination, "Permission denied"));
        EXPECT_EQ(ReadBytes(victim), Pattern(100));
    }
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Names(folder / "private"), std::vector<std::string>{"victim.bin"});
}

INSTANTIATE_TEST_SUITE_P(Owners, SaveThroughStickyFolder,
    testing::Values(PlantedLink{"OtherUser", 0, NobodyId, false, false}, PlantedLink{"FolderOwner", 0, 0, false, true},
                    PlantedLink{"FolderOwnerNotTheSaver", NobodyId, NobodyId, false, true},
                    PlantedLink{"OtherUserFolderLink", 0, NobodyId, true, false},
                    PlantedLink{"FolderOwnerFolderLink", NobodyId, NobodyId, true, true},
                    PlantedLink{"OtherUserWhereGroupWrites", 0, NobodyId, false, true, 01775},
                    PlantedLink{"OtherUserWhereOnlyGroupEnters", 0, NobodyId, false, true, 01770},
                    PlantedLink{"OtherUserFolderLinkWhereGroupWrites", 0, NobodyId, true, true, 01775}),
    [](const testing::TestParamInfo<PlantedLink>& info) { return info.param.name; });

// Another user flipping a name in a sticky folder between a pipe and a link to
// root's file must never get root to write into that file: what is looked at
// and what is opened are one.
TEST(SaveSafety, NameFlippedToALinkIsNeverWrittenThrough)
{
    if (!IsRoot())
        GTEST_SKIP() << "needs root to race another user";
    TempFolder folder;
    ::chmod(folder.Path().c_str(), 0755);
    const std::string shared = folder / "shared";
    fs::create_directory(shared);
    ::chmod(shared.c_str(), 01777);
    const std::string victim = folder / "victim.bin";
    WriteBytes(victim, Pattern(100));
    ::chmod(victim.c_str(), 0600);

    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t flipper = ::fork();
    if (flipper == 0) {
        ::close(ready[0]);
        if (!BecomeNobody() || ::mkfifo((shared + "/race.bin").c_str(), 0666) != 0
            || ::symlink(victim.c_str(), (shared + "/flip").c_str()) != 0)
            ::_exit(2);
        ::close(ready[1]);
        for (;;)
            ::renameat2(AT_FDCWD, (shared + "/flip").c_str(), AT_FDCWD, (shared + "/race.bin").c_str(), RENAME_EXCHANGE);
    }
    ::close(ready[1]);
    char ignored;
    static_cast<void>(::read(ready[0], &ignored, 1));
    ::close(ready[0]);

    int written = 0;
    for (int attempt = 0; attempt < 20000; ++attempt)
        written += ErrorMessage([&] { Save({1, 2}, shared + "/race.bin"); }) == "no error";
    ::kill(flipper, SIGKILL);
    int status = 0;
    ::waitpid(flipper, &status, 0);

    ASSERT_TRUE(WIFSIGNALED(status)) << "the other user could not set up, status " << status;
    EXPECT_EQ(written, 0);
    EXPECT_EQ(ReadBytes(victim), Pattern(100));
}

class SaveRacedAtTheName : public testing::TestWithParam<bool> {};

// Another program making a file at a new destination's name after the save
// last looked, in the instant before the new file takes the name: that file
// is not replaced, whether the new one was still unnamed or had a hidden name.
TEST_P(SaveRacedAtTheName, LeavesTheOtherFileAndNothingElse)
{
    const bool named = GetParam();
    TempFolder folder;
    const std::string path = folder / "new.bin";
    const int result = InChild([&] {
        if (named && !RefuseUnnamedFiles(EOPNOTSUPP))
            return CannotHideProc;
        bool raced = false;
        BeforeNaming("new.bin", [&] {
            WriteBytes(path, Pattern(10));
            raced = true;
        });
        const std::string message = ErrorMessage([&] { Save({1, 2}, path); });
        if (!raced)
            return 2;
        if (message != CreateError(path, DestinationChanged)) {
            std::fprintf(stderr, "%s\n", message.c_str());
            return 1;
        }
        return 0;
    });
    if (result == CannotHideProc)
        GTEST_SKIP() << "cannot refuse unnamed files here";
    EXPECT_EQ(result, 0) << "1: another message (above), 2: the name was never given";
    EXPECT_EQ(ReadBytes(path), Pattern(10));
    EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"new.bin"});
}

INSTANTIATE_TEST_SUITE_P(Temporaries, SaveRacedAtTheName, testing::Values(false, true),
    [](const testing::TestParamInfo<bool>& info) { return info.param ? "Named" : "Unnamed"; });

// Whether the save has a file open in the folder yet, by the child's descriptors.
bool WritingInto(pid_t child, const std::string& folder)
{
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(child) + "/fd", error)) {
        const std::string target = fs::read_symlink(entry.path(), error).string();
        if (target.rfind(folder + "/", 0) == 0 && target.find("keep.bin") == std::string::npos)
            return true;
    }
    return false;
}

struct Kill {
    const char* name;
    int signalNumber;
    // Without /proc the save must give its temporary file a name from the start.
    bool withoutProc;
};

void PrintTo(const Kill& row, std::ostream* out)
{
    *out << '"' << row.name << '"';
}

class SaveKilled : public testing::TestWithParam<Kill> {};

// The child's save is held by construction: after its first chunk it waits
// on a pipe that is never written, so the signal always comes while it writes.
TEST_P(SaveKilled, LeavesOldFileWholeAndNothingBehind)
{
    if (GetParam().withoutProc && !IsRoot())
        GTEST_SKIP() << "needs root to hide /proc";
    TempFolder folder;
    const Bytes original = Pattern(4096);
    WriteBytes(folder / "keep.bin", original);
    const Bytes chunk = Pattern(1 << 20);
    int written[2];
    int held[2];
    ASSERT_EQ(::pipe(written), 0);
    ASSERT_EQ(::pipe(held), 0);

    const pid_t child = ::fork();
    if (child == 0) {
        ::close(written[0]);
        ::close(held[1]);
        if (GetParam().withoutProc && !HideProc())
            ::_exit(CannotHideProc);
        // A signal that dumps core must not leave a core file where the tests run.
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        TFileReplacement large(folder / "keep.bin");
        large.Write(chunk.data(), chunk.size());
        static_cast<void>(::write(written[1], "w", 1));
        char ignored;
        static_cast<void>(::read(held[0], &ignored, 1));
        ::_exit(0);
    }
    ::close(written[1]);
    ::close(held[0]);
    char ready = 0;
    const bool started = ::read(written[0], &ready, 1) == 1;
    ::close(written[0]);
    int status = 0;
    if (!started) {
        ::close(held[1]);
        ::waitpid(child, &status, 0);
        if (WIFEXITED(status) && WEXITSTATUS(status) == CannotHideProc)
            GTEST_SKIP() << "cannot hide /proc here";
        FAIL() << "the save never started, status " << status;
    }
    const bool seen = GetParam().withoutProc ? Names(folder.Path()).size() > 1 : WritingInto(child, folder.Path());
    ::kill(child, GetParam().signalNumber);
    ::waitpid(child, &status, 0);
    ::close(held[1]);

    EXPECT_TRUE(seen) << "no temporary file while the save wrote";
    ASSERT_TRUE(WIFSIGNALED(status)) << "the save ended before the signal, status " << status;
    EXPECT_EQ(WTERMSIG(status), GetParam().signalNumber);
    EXPECT_EQ(ReadBytes(folder / "keep.bin"), original);
    EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"keep.bin"});
}

INSTANTIATE_TEST_SUITE_P(Signals, SaveKilled,
    testing::Values(Kill{"Kill", SIGKILL, false}, Kill{"Term", SIGTERM, false}, Kill{"TermNamed", SIGTERM, true},
                    Kill{"HangUpNamed", SIGHUP, true}, Kill{"InterruptNamed", SIGINT, true},
                    Kill{"QuitNamed", SIGQUIT, true}, Kill{"User1Named", SIGUSR1, true}, Kill{"User2Named", SIGUSR2, true},
                    Kill{"AlarmNamed", SIGALRM, true}, Kill{"VirtualAlarmNamed", SIGVTALRM, true},
                    Kill{"ProfileNamed", SIGPROF, true}, Kill{"BrokenPipeNamed", SIGPIPE, true},
                    Kill{"CpuLimitNamed", SIGXCPU, true}, Kill{"AbortNamed", SIGABRT, true},
                    Kill{"RealTimeNamed", SIGRTMIN + 1, true}),
    [](const testing::TestParamInfo<Kill>& info) { return info.param.name; });

// Why a file cannot be written unnamed: a bare chroot has no /proc to name it
// by later; some file systems refuse it (EOPNOTSUPP), and kernels without
// unnamed files take the flag for a folder's (EISDIR).
struct NoUnnamedFiles {
    const char* name;
    bool needsRoot;
    std::function<bool()> setUp;
};

void PrintTo(const NoUnnamedFiles& row, std::ostream* out)
{
    *out << '"' << row.name << '"';
}

class SaveWithoutUnnamedFiles : public testing::TestWithParam<NoUnnamedFiles> {};

// The file is then named from the start, under a hidden name seen while it is
// written; the save goes through and leaves nothing else.
TEST_P(SaveWithoutUnnamedFiles, GoesThroughANamedTemporary)
{
    if (GetParam().needsRoot && !IsRoot())
        GTEST_SKIP() << "needs root";
    TempFolder folder;
    WriteBytes(folder / "keep.bin", Pattern(10));
    const int result = InChild([&] {
        if (!GetParam().setUp())
            return CannotHideProc;
        for (const auto& [name, bytes] : {std::pair("keep.bin", Bytes{1, 2, 3}), std::pair("new.bin", Bytes{4})}) {
            TFileReplacement destination(folder / name);
            destination.Write(bytes.data(), bytes.size());
            const std::vector<std::string> names = Names(folder.Path());
            if (std::none_of(names.begin(), names.end(), [](const std::string& entry) { return entry.rfind(".pairvane-", 0) == 0; }))
                return 2;
            destination.Commit();
        }
        return 0;
    });
    if (result == CannotHideProc)
        GTEST_SKIP() << "cannot set this up here";
    ASSERT_EQ(result, 0) << "2: no named temporary was seen";
    EXPECT_EQ(ReadBytes(folder / "keep.bin"), (Bytes{1, 2, 3}));
    EXPECT_EQ(ReadBytes(folder / "new.bin"), (Bytes{4}));
    EXPECT_EQ(Names(folder.Path()), (std::vector<std::string>{"keep.bin", "new.bin"}));
}

INSTANTIATE_TEST_SUITE_P(Reasons, SaveWithoutUnnamedFiles,
    testing::Values(NoUnnamedFiles{"ProcMissing", true, [] { return HideProc(); }},
                    NoUnnamedFiles{"RefusedAsAFolder", false, [] { return RefuseUnnamedFiles(EISDIR); }},
                    NoUnnamedFiles{"NotSupported", false, [] { return RefuseUnnamedFiles(EOPNOTSUPP); }}),
    [](const testing::TestParamInfo<NoUnnamedFiles>& info) { return info.param.name; });

// Without /proc the temporary has a name while it is written: no one else may
// read it then, and it takes the old file's mode, or a new file's, only before
// it takes the destination's name.
TEST(SaveSafety, NamedTemporaryIsPrivateUntilNamed)
{
    if (!IsRoot())
        GTEST_SKIP() << "needs root to hide /proc";
    TempFolder folder;
    WriteBytes(folder / "old.bin", Pattern(10));
    ::chmod((folder / "old.bin").c_str(), 0654);
    const int result = InChild([&] {
        if (!HideProc())
            return CannotHideProc;
        ::umask(022);
        for (const char* name : {"old.bin", "new.bin"}) {
            TFileReplacement destination(folder / name);
            destination.Write(Pattern(10).data(), 10);
            struct stat written {};
            for (const std::string& entry : Names(folder.Path())) {
                if (entry.rfind(".pairvane-", 0) == 0 && ::stat((folder / entry).c_str(), &written) == 0
                    && (written.st_mode & 07777) != 0600)
                    return 1;
            }
            if ((written.st_mode & 07777) != 0600)
                return 2;
            destination.Commit();
        }
        return 0;
    });
    if (result == CannotHideProc)
        GTEST_SKIP() << "cannot hide /proc here";
    ASSERT_EQ(result, 0) << "1: the temporary was open to others, 2: none was seen";
    struct stat old {}, fresh {};
    ASSERT_EQ(::stat((folder / "old.bin").c_str(), &old), 0);
    ASSERT_EQ(::stat((folder / "new.bin").c_str(), &fresh), 0);
    EXPECT_EQ(old.st_mode & 07777, 0654u);
    EXPECT_EQ(fresh.st_mode & 07777, 0644u);
    EXPECT_EQ(Names(folder.Path()), (std::vector<std::string>{"new.bin", "old.bin"}));
}

}
